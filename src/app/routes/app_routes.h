#pragma once

#include "core/utils/rbac.h"
#include "ui_base/routes/navigator.h"

#include <QList>
#include <QString>
#include <QStringList>

// The application's named routes and its one navigation stack.
class AppRoutes {
public:
    struct Route {
        QString name;    // "/stock-summary"
        QString screen;  // "StockSummaryScreen"
        QString title;   // "Stock Summary"
        RouteBuilder build;
        // Who may open it; none: every signed-in role.
        std::optional<Permission> permission = std::nullopt;
    };

    // The whole table in its fixed order, built anew on each call.
    static QList<Route> table();
    // Route name to builder, for a Navigator.
    static RouteTable routes();
    static QStringList routeNames();

    // The permission a route asks for (none for open routes and unknown names).
    static std::optional<Permission> permissionFor(const QString& route);
    // Whether `role` may open `route`: the one rule the side menu, the
    // quick-create sheet, the keyboard shortcuts and the navigator apply.
    static bool canOpen(const QString& route, const std::optional<QString>& role);
    // What the user is told when their role may not open `route`: "Your role
    // (Staff) cannot open Profit & Loss. …", in the active language.
    static QString refusalText(const QString& route, const std::optional<QString>& role);

    // The navigation stack of the main window (Navigator::main()).
    static Navigator* navigator() { return Navigator::main(); }
    static void setNavigator(Navigator* navigator) { Navigator::setMain(navigator); }
};
