/*
 * Maps a row gadget's properties to roles and reads them back through its meta-object; the rows
 * themselves stay in the subclass, reached through row_pointer and row_variant. The filter half
 * listens to its own row, reset and layout signals and folds them into one count_changed.
 */
#include "ui/gadget_list_model.hpp"

#include <QMetaProperty>

namespace halvenport::ui {

GadgetListModelBase::GadgetListModelBase(const QMetaObject& row_meta, QObject* parent)
    : QAbstractListModel(parent), m_row_meta(row_meta) {
    m_roles.insert(kRowRole, QByteArrayLiteral("row"));
    // Starting at propertyOffset leaves properties inherited from a base gadget without a role.
    // With an offset of 2, property 2 gets kRowRole + 1.
    for (int i = row_meta.propertyOffset(); i < row_meta.propertyCount(); ++i)
        m_roles.insert(kRowRole + 1 + (i - row_meta.propertyOffset()), row_meta.property(i).name());
}

QHash<int, QByteArray> GadgetListModelBase::roleNames() const {
    return m_roles;
}

QVariant GadgetListModelBase::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == kRowRole) return row_variant(index.row());
    const int property = role - kRowRole - 1 + m_row_meta.propertyOffset();
    // Built-in roles such as Qt::DisplayRole lie below kRowRole and would give an index below the
    // offset, hence the lower bound.
    if (role <= kRowRole || property >= m_row_meta.propertyCount()) return {};
    return m_row_meta.property(property).readOnGadget(row_pointer(index.row()));
}

QVariant GadgetListModelBase::get(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return row_variant(row);
}

GadgetFilterModelBase::GadgetFilterModelBase(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(true);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &GadgetFilterModelBase::note_count);
    connect(this, &QAbstractItemModel::modelReset, this, &GadgetFilterModelBase::note_count);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GadgetFilterModelBase::note_count);
}

void GadgetFilterModelBase::note_count() {
    const int now = rowCount();
    // A re-sort also emits layoutChanged, so an unchanged count must stay silent.
    if (now == m_last_count) return;
    m_last_count = now;
    emit count_changed();
}

namespace {

class EmptyModel final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

}  // namespace

QAbstractItemModel* empty_model() {
    // Callers share this one static instance and must not delete it.
    static EmptyModel model;
    return &model;
}

}  // namespace halvenport::ui
