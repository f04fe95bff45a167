#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <QVariant>

#include <functional>
#include <utility>

namespace halvenport::ui {

// The QObject half of GadgetListModel<T>: one role per property of the row gadget (in
// declaration order, from Qt::UserRole + 1) plus the role "row" holding the whole gadget.
class GadgetListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    /// Number of rows; notifies on resets, inserts and removals.
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    static constexpr int kRowRole = Qt::UserRole;

    GadgetListModelBase(const QMetaObject& row_meta, QObject* parent);

    int count() const { return rowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /// The whole row at `row` (an empty QVariant when out of range), for QML code outside delegates.
    Q_INVOKABLE QVariant get(int row) const;

signals:
    void count_changed();

protected:
    virtual const void* row_pointer(int row) const = 0;
    virtual QVariant row_variant(int row) const = 0;

private:
    const QMetaObject& m_row_meta;
    QHash<int, QByteArray> m_roles;
};

// A list of Q_GADGET rows: set_rows resets, set_row changes one row in place (dataChanged),
// so views keep their delegates. Lives on the UI thread.
template <typename T>
class GadgetListModel final : public GadgetListModelBase {
public:
    explicit GadgetListModel(QObject* parent = nullptr) : GadgetListModelBase(T::staticMetaObject, parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    const QList<T>& rows() const { return m_rows; }
    const T& row(int index) const { return m_rows.at(index); }
    int size() const { return static_cast<int>(m_rows.size()); }

    void set_rows(QList<T> rows) {
        const auto old_count = m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (old_count != m_rows.size()) emit count_changed();
    }

    // Replaces the row at `index`; out-of-range indices and unchanged rows are ignored.
    void set_row(int index, T row) {
        if (index < 0 || index >= size() || m_rows.at(index) == row) return;
        m_rows[index] = std::move(row);
        const auto changed = this->index(index);
        emit dataChanged(changed, changed);
    }

    void append(T row) {
        beginInsertRows({}, size(), size());
        m_rows.append(std::move(row));
        endInsertRows();
        emit count_changed();
    }

    void remove(int index) {
        if (index < 0 || index >= size()) return;
        beginRemoveRows({}, index, index);
        m_rows.removeAt(index);
        endRemoveRows();
        emit count_changed();
    }

    void clear() { set_rows({}); }

protected:
    const void* row_pointer(int row) const override { return &m_rows.at(row); }
    QVariant row_variant(int row) const override { return QVariant::fromValue(m_rows.at(row)); }

private:
    QList<T> m_rows;
};

// The QObject half of GadgetFilterModel<T>: its row count as a notifying property, so QML
// conditions on a filtered view follow it.
class GadgetFilterModelBase : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ANONYMOUS
    /// Number of rows that pass the filter.
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    explicit GadgetFilterModelBase(QObject* parent);
    int count() const { return rowCount(); }

signals:
    void count_changed();

private:
    void note_count();
    int m_last_count = 0;
};

// A filtered view of a GadgetListModel<T>. The predicate sees whole rows; rows changed in the
// source are tested again at once (dynamic filtering), and refilter() tests every row again
// after the predicate's own inputs changed.
template <typename T>
class GadgetFilterModel final : public GadgetFilterModelBase {
public:
    using Predicate = std::function<bool(const T&)>;

    explicit GadgetFilterModel(QObject* parent = nullptr) : GadgetFilterModelBase(parent) {}

    void set_source(GadgetListModel<T>* source) {
        m_source = source;
        setSourceModel(source);
    }

    void set_predicate(Predicate predicate) {
        m_predicate = std::move(predicate);
        invalidateFilter();
    }

    void refilter() { invalidateFilter(); }

    int size() const { return rowCount(); }
    const T& row(int index) const { return m_source->row(mapToSource(this->index(index, 0)).row()); }

    QList<T> rows() const {
        QList<T> out;
        out.reserve(size());
        for (int i = 0; i < size(); ++i) out.append(row(i));
        return out;
    }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override {
        if (source_parent.isValid() || m_source == nullptr) return false;
        return !m_predicate || m_predicate(m_source->row(source_row));
    }

private:
    GadgetListModel<T>* m_source = nullptr;
    Predicate m_predicate;
};

// Shared empty list for model properties that nothing has filled.
QAbstractItemModel* empty_model();

}  // namespace halvenport::ui
