/*
 * Generates the members through which a QObject class and its QML talk to each other. Values go
 * out through setters that compare, store and then emit, so a write of the same value wakes no
 * binding. The gadget, filter and string models are CONSTANT properties, because the object they
 * point to stays the same while its rows change. Calls come in through invokables that raise a
 * Callback member, on which C++ registers handlers. Each expansion leaves the class in private
 * access, so the class has to write its own access label before the members that follow.
 */
#pragma once

// One-line declarations for the state classes of the windows. Each expands to a Q_PROPERTY (or
// invokable) plus its C++ accessors; moc expands these macros, so the header that uses them only
// needs Q_OBJECT.

#include "ui/callback.hpp"
#include "ui/gadget_list_model.hpp"

#include <QAbstractItemModel>
#include <QStringListModel>

// A notifying property with a default; the setter does nothing when the value is unchanged.
#define HP_PROPERTY(Type, name, ...) HP_PROPERTY_SETTER(Type, name, set_##name, __VA_ARGS__)

// The same with a setter of another name, for a property whose set_<name> is a callback.
#define HP_PROPERTY_SETTER(Type, name, setter, ...)                    \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##_changed) \
public:                                                                \
    const Type& name() const {                                         \
        return m_##name;                                               \
    }                                                                  \
    void setter(const Type& value) {                                   \
        if (m_##name == value) return;                                 \
        m_##name = value;                                              \
        emit name##_changed();                                         \
    }                                                                  \
    Q_SIGNAL void name##_changed();                                    \
                                                                       \
private:                                                               \
    Type m_##name{__VA_ARGS__};

// A list of gadget rows owned by the state; QML binds to the model, C++ fills it.
#define HP_MODEL(RowType, name)                                                      \
    Q_PROPERTY(halvenport::ui::GadgetListModelBase* name READ name##_model CONSTANT) \
public:                                                                              \
    ::halvenport::ui::GadgetListModel<RowType>& name() {                             \
        return m_##name;                                                             \
    }                                                                                \
    const ::halvenport::ui::GadgetListModel<RowType>& name() const {                 \
        return m_##name;                                                             \
    }                                                                                \
    ::halvenport::ui::GadgetListModelBase* name##_model() {                          \
        return &m_##name;                                                            \
    }                                                                                \
                                                                                     \
private:                                                                             \
    ::halvenport::ui::GadgetListModel<RowType> m_##name;

// A filtered view over one of the state's gadget lists.
#define HP_FILTER_VIEW(RowType, name)                                                  \
    Q_PROPERTY(halvenport::ui::GadgetFilterModelBase* name READ name##_model CONSTANT) \
public:                                                                                \
    ::halvenport::ui::GadgetFilterModel<RowType>& name() {                             \
        return m_##name;                                                               \
    }                                                                                  \
    ::halvenport::ui::GadgetFilterModelBase* name##_model() {                          \
        return &m_##name;                                                              \
    }                                                                                  \
                                                                                       \
private:                                                                               \
    ::halvenport::ui::GadgetFilterModel<RowType> m_##name;

// A list of plain strings (role "display").
#define HP_STRING_MODEL(name)                                       \
    Q_PROPERTY(QAbstractItemModel* name READ name##_model CONSTANT) \
public:                                                             \
    QStringListModel& name() {                                      \
        return m_##name;                                            \
    }                                                               \
    QAbstractItemModel* name##_model() {                            \
        return &m_##name;                                           \
    }                                                               \
                                                                    \
private:                                                            \
    QStringListModel m_##name;

// A list whose row type the feature that fills it has not declared yet: an empty model until
// that feature swaps in its own. Replace the line with HP_MODEL once the row type exists.
#define HP_UNTYPED_MODEL(name)                                           \
    Q_PROPERTY(QAbstractItemModel* name READ name NOTIFY name##_changed) \
public:                                                                  \
    QAbstractItemModel* name() const {                                   \
        return m_##name ? m_##name : empty_model();                      \
    }                                                                    \
    void set_##name(QAbstractItemModel* model) {                         \
        if (m_##name == model) return;                                   \
        m_##name = model;                                                \
        emit name##_changed();                                           \
    }                                                                    \
    Q_SIGNAL void name##_changed();                                      \
                                                                         \
private:                                                                 \
    QAbstractItemModel* m_##name = nullptr;

// Public callbacks: QML raises them by calling the invokable, handlers register on on_<name>().
#define HP_CALLBACK_SLOT(name, Signature)                \
public:                                                  \
    ::halvenport::ui::Callback<Signature>& on_##name() { \
        return m_##name;                                 \
    }                                                    \
                                                         \
private:                                                 \
    ::halvenport::ui::Callback<Signature> m_##name;

// With close_window as the name, this gives close_window(), on_close_window() and the member
// m_close_window. A property of the same name would declare that member too, so one class cannot
// use a name for both. The accessor carries no Q_INVOKABLE: QML can raise the callback but cannot
// register on it. The invokable returns void, so an answer has to reach QML another way, for
// instance through a property.
#define HP_CALLBACK(name)     \
public:                       \
    Q_INVOKABLE void name() { \
        m_##name.raise();     \
    }                         \
    HP_CALLBACK_SLOT(name, void())

// HP_CALLBACK_1(submit_comment, QString, text) gives submit_comment(QString text) and a
// Callback<void(QString)>. T1 feeds both the invokable and the signature, so the two cannot drift
// apart, while a1 only names the parameter. The preprocessor splits at commas outside parentheses,
// so a type such as QMap<QString, int> would count as two arguments and needs an alias first.
#define HP_CALLBACK_1(name, T1, a1) \
public:                             \
    Q_INVOKABLE void name(T1 a1) {  \
        m_##name.raise(a1);         \
    }                               \
    HP_CALLBACK_SLOT(name, void(T1))

// Types and names alternate in one flat list, so two parameters take five macro arguments with the
// name. The comma inside void(T1, T2) is shielded by its parentheses, and the whole signature
// reaches HP_CALLBACK_SLOT as one argument. The number in the macro's name has to match the count
// of parameters, otherwise the expansion fails to compile.
#define HP_CALLBACK_2(name, T1, a1, T2, a2) \
public:                                     \
    Q_INVOKABLE void name(T1 a1, T2 a2) {   \
        m_##name.raise(a1, a2);             \
    }                                       \
    HP_CALLBACK_SLOT(name, void(T1, T2))

// QML passes the values by position, and the signature keeps only their types. With three
// parameters of type QString, a call or a handler that swaps two of them still compiles and runs
// with the values exchanged, so a change of order here has to be made in the QML and in the
// handlers together. A call with too few arguments raises an error in QML and never reaches raise.
#define HP_CALLBACK_3(name, T1, a1, T2, a2, T3, a3) \
public:                                             \
    Q_INVOKABLE void name(T1 a1, T2 a2, T3 a3) {    \
        m_##name.raise(a1, a2, a3);                 \
    }                                               \
    HP_CALLBACK_SLOT(name, void(T1, T2, T3))

// The invokable is an ordinary direct call: the QML statement after it runs only once raise has
// returned. The parameters are taken by value, so they are the invokable's own copies and stay
// valid for the whole of raise, even if a handler changes the property or row the QML read them
// from.
#define HP_CALLBACK_4(name, T1, a1, T2, a2, T3, a3, T4, a4) \
public:                                                     \
    Q_INVOKABLE void name(T1 a1, T2 a2, T3 a3, T4 a4) {     \
        m_##name.raise(a1, a2, a3, a4);                     \
    }                                                       \
    HP_CALLBACK_SLOT(name, void(T1, T2, T3, T4))

// The longest form takes eleven macro arguments: the name and five pairs. Each pair appears in
// three places, the parameter list, the call to raise and the signature, and these have to keep
// the same order. A form with six would add T6 and a6 to the first, a6 to the second and T6 to the
// third.
#define HP_CALLBACK_5(name, T1, a1, T2, a2, T3, a3, T4, a4, T5, a5) \
public:                                                             \
    Q_INVOKABLE void name(T1 a1, T2 a2, T3 a3, T4 a4, T5 a5) {      \
        m_##name.raise(a1, a2, a3, a4, a5);                         \
    }                                                               \
    HP_CALLBACK_SLOT(name, void(T1, T2, T3, T4, T5))
