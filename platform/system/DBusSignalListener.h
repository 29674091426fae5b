#pragma once
// A receiver for D-Bus signals: QDBusConnection::connect needs a slot, so
// this small object forwards each signal message to a function.

#include <QDBusMessage>
#include <QObject>

#include <functional>

class DBusSignalListener : public QObject {
    Q_OBJECT
public:
    explicit DBusSignalListener(std::function<void(const QDBusMessage&)> handler)
        : fHandler(std::move(handler))
    {
    }

public Q_SLOTS:
    void receive(const QDBusMessage& message)
    {
        if (fHandler)
            fHandler(message);
    }

private:
    std::function<void(const QDBusMessage&)> fHandler;
};
