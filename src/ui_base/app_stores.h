#pragma once

#include <QObject>
#include <QPointer>
#include <typeindex>
#include <unordered_map>

// The application's stores, one instance of each type, created once by the
// root view and looked up by type from any screen.
//
// The root view owns an AppStores; while it lives, AppStores::current() is
// that instance. Tests make their own (it becomes current for its lifetime).
class AppStores : public QObject {
    Q_OBJECT
public:
    explicit AppStores(QObject* parent = nullptr);
    ~AppStores() override;

    static AppStores* current();

    // Takes ownership of `store` and makes it the one instance of T.
    // A second add of the same type replaces (and deletes) the first.
    template <class T>
    T* add(T* store) {
        store->setParent(this);
        auto& slot = m_stores[std::type_index(typeid(T))];
        if (slot && slot != store)
            delete slot.data();
        slot = store;
        return store;
    }

    // The instance of T, or null when none was added.
    template <class T>
    T* find() const {
        const auto it = m_stores.find(std::type_index(typeid(T)));
        return it == m_stores.end() ? nullptr : static_cast<T*>(it->second.data());
    }

    // The instance of T; a missing store is a programming error.
    template <class T>
    T& get() const {
        T* store = find<T>();
        Q_ASSERT_X(store, "AppStores::get", typeid(T).name());
        return *store;
    }

private:
    std::unordered_map<std::type_index, QPointer<QObject>> m_stores;
};

// The one instance of T in the current AppStores.
template <class T>
T& stores() {
    AppStores* all = AppStores::current();
    Q_ASSERT_X(all, "stores<T>", "no AppStores");
    return all->get<T>();
}
