#pragma once

// Field declarations for the Q_GADGET row types: a public member and a QML-readable property of
// the same name, in one line.

#include <QList>
#include <QVariant>
#include <QVariantList>

#define HP_FIELD(Type, name, ...)     \
    Q_PROPERTY(Type name MEMBER name) \
public:                               \
    Type name{__VA_ARGS__};

// A nested list of gadgets: typed in C++, a QVariantList of value-type gadgets in QML (usable as
// a Repeater model, `modelData.<field>` in the delegate). Qt 6.4 has no model type that can be
// copied with the row, and a model pointer inside a copied value would be shared by the copies.
#define HP_LIST_FIELD(RowType, name)                                         \
    Q_PROPERTY(QVariantList name READ name##_variant_list)                   \
public:                                                                      \
    QList<RowType> name;                                                     \
    QVariantList name##_variant_list() const {                               \
        QVariantList out;                                                    \
        out.reserve(name.size());                                            \
        for (const auto& item : name) out.append(QVariant::fromValue(item)); \
        return out;                                                          \
    }
