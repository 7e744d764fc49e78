#pragma once

#include "app/routes/navigator.h"

#include <QList>
#include <QString>
#include <QStringList>

// The application's named routes and its one navigation stack.
//
// Screens of areas that have not landed yet are PlaceholderScreens that show
// the route's title and already read their route argument the way the real
// screen will; each area replaces its builders here as its screens arrive.
class AppRoutes {
public:
    struct Route {
        QString name;    // "/stock-summary"
        QString screen;  // "StockSummaryScreen"
        QString title;   // "Stock Summary"
        RouteBuilder build;
    };

    // The whole table in its fixed order, built anew on each call.
    static QList<Route> table();
    // Route name to builder, for a Navigator.
    static RouteTable routes();
    static QStringList routeNames();

    // The navigation stack of the main window (the "navigator key"): set by
    // the root view when it builds the shell; null before that and after the
    // navigator ends. Used by whoever has no widget of their own to start
    // from (the PIN lock, keyboard shortcuts).
    static Navigator* navigator();
    static void setNavigator(Navigator* navigator);
};
