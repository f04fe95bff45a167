/*
 * Drives the list model with ImageRef rows and checks what an attached view would get. Roles come
 * from the gadget's properties plus one for the whole row. Replacing the list resets the model,
 * whereas changing, adding or removing a row sends its own narrower signal.
 */
#include "ui/gadget_list_model.hpp"
#include "ui/image_ref.hpp"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace halvenport::ui {
namespace {

// The kit's own gadget stands for any row.
ImageRef image_row(const QString& name, int width = 16) {
    return ImageRef{QStringLiteral("image://hp/") + name + QStringLiteral("?v=1"), width, 16};
}

TEST(GadgetListModel, RolesAreTheGadgetPropertiesPlusTheWholeRow) {
    GadgetListModel<ImageRef> model;
    model.set_rows({image_row("a", 32)});
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(GadgetListModelBase::kRowRole), "row");
    ASSERT_EQ(roles.size(), 1 + ImageRef::staticMetaObject.propertyCount());
    // An unknown name gives -1, which is no role, so a missing property shows up as a failed value
    // check.
    const auto role_of = [&](const QByteArray& name) { return roles.key(name, -1); };
    const auto index = model.index(0);
    EXPECT_EQ(model.data(index, role_of("url")).toString(), "image://hp/a?v=1");
    EXPECT_EQ(model.data(index, role_of("width")).toInt(), 32);
    EXPECT_EQ(model.data(index, GadgetListModelBase::kRowRole).value<ImageRef>(), image_row("a", 32));
    // The list has one row, so rows 1 and 5 lie past the end and must give an invalid value.
    EXPECT_FALSE(model.data(model.index(1), role_of("url")).isValid());
    EXPECT_FALSE(model.get(5).isValid());
}

TEST(GadgetListModel, SetRowsResetsAndSetRowChangesOneRowInPlace) {
    GadgetListModel<ImageRef> model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &GadgetListModelBase::count_changed);

    model.set_rows({image_row("a"), image_row("b")});
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(counts.size(), 1);
    EXPECT_EQ(model.count(), 2);

    // This is a copy; the model sees the new width only through set_row.
    auto changed = model.row(1);
    changed.width = 32;
    model.set_row(1, changed);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.row(1).width, 32);

    model.set_row(1, changed);  // unchanged
    model.set_row(7, changed);  // out of range
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(resets.size(), 1);

    model.set_rows({image_row("c"), image_row("d")});
    EXPECT_EQ(counts.size(), 1) << "same length, count unchanged";
}

TEST(GadgetListModel, AppendAndRemove) {
    GadgetListModel<ImageRef> model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.append(image_row("oi"));
    // Equal rows are both kept, so two appends mean two insert signals.
    model.append(image_row("oi"));
    EXPECT_EQ(inserted.size(), 2);
    model.remove(0);
    // One row is left by now, so row 3 does not exist and the call changes nothing.
    model.remove(3);
    EXPECT_EQ(model.size(), 1);
}

}  // namespace
}  // namespace halvenport::ui
