#pragma once

// What the main window's state and the state objects of its pages share.

#include <QString>

namespace halvenport::ui {

/// The brand initial: the first letter of "Orvek".
inline QString brand_initial() {
    return QStringLiteral("O");
}

}  // namespace halvenport::ui

// The state object of one of the frame's or a page's large widgets, owned by the state that holds it and
// exposed to QML as a constant property of its own type (`win.<name>`, `win.store.<name>`); C++ reaches it
// as `<name>()`. `Type` is written in full, namespace and all, so QML knows the property's type.
#define HP_PART(Type, name)                            \
    Q_PROPERTY(Type* name READ name##_object CONSTANT) \
public:                                                \
    Type& name() {                                     \
        return m_##name;                               \
    }                                                  \
    const Type& name() const {                         \
        return m_##name;                               \
    }                                                  \
    Type* name##_object() {                            \
        return &m_##name;                              \
    }                                                  \
                                                       \
private:                                               \
    Type m_##name;
