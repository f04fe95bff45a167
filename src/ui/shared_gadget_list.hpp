#pragma once

#include "ui/gadget_list_model.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>

namespace halvenport::ui {

// The rows a state shows: its own list, or a list another object owns and several views share (a
// conversation, say). Destroying the shared list shows the own rows again.
template <typename T>
class SharedGadgetList {
public:
    GadgetListModel<T>& shown() { return m_shared ? *m_shared : m_own; }
    const GadgetListModel<T>& shown() const { return m_shared ? *m_shared : m_own; }

    // Shows `model` (null: the own rows); `gone` runs, in `context`, if the model is destroyed while
    // shown. False when it was shown already.
    template <typename F>
    bool show(GadgetListModel<T>* model, QObject* context, F gone) {
        if (m_shared.data() == model) return false;
        QObject::disconnect(m_gone);
        m_shared = model;
        if (model != nullptr) m_gone = QObject::connect(model, &QObject::destroyed, context, std::move(gone));
        return true;
    }

private:
    GadgetListModel<T> m_own;
    QPointer<GadgetListModel<T>> m_shared;
    QMetaObject::Connection m_gone;
};

}  // namespace halvenport::ui

// A list of gadget rows the state shows without owning: set_<name> points it at a list another
// object keeps (views of one conversation share its rows), null at the state's own rows.
#define HP_SHARED_MODEL(RowType, name)                                                            \
    Q_PROPERTY(halvenport::ui::GadgetListModelBase* name READ name##_model NOTIFY name##_changed) \
public:                                                                                           \
    ::halvenport::ui::GadgetListModel<RowType>& name() {                                          \
        return m_##name.shown();                                                                  \
    }                                                                                             \
    const ::halvenport::ui::GadgetListModel<RowType>& name() const {                              \
        return m_##name.shown();                                                                  \
    }                                                                                             \
    ::halvenport::ui::GadgetListModelBase* name##_model() {                                       \
        return &m_##name.shown();                                                                 \
    }                                                                                             \
    void set_##name(::halvenport::ui::GadgetListModel<RowType>* model) {                          \
        if (m_##name.show(model, this, [this] { emit name##_changed(); })) emit name##_changed(); \
    }                                                                                             \
    Q_SIGNAL void name##_changed();                                                               \
                                                                                                  \
private:                                                                                          \
    ::halvenport::ui::SharedGadgetList<RowType> m_##name;
