#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons drawn with QPainter, so that the frame and the shared views look
// the same on every machine whatever icon theme or fonts it has.
enum class Glyph {
    Plus,
    AddCircleOutline,
    PlaylistAdd,
    Refresh,
    ErrorOutline,
    ErrorFilled,  // exclamation mark in a filled circle
    Sparkle,
    Swap,
    WifiOff,
    Sync,
    Menu,
    Logout,
    Keyboard,
    ChevronRight,
    ChevronDown,
    Close,
    // Menu entries and quick-create tiles.
    Dashboard,
    Receipt,
    Document,
    Cart,
    Box,
    People,
    Person,
    Wallet,
    Bank,
    Chart,
    Settings,
    Truck,
    Repeat,
    Barcode,
    Tag,
    Layers,
    Warehouse,
    Clock,
    History,  // a clock whose rim turns back
    Hash,
    ListBullets,
    Upload,
    Merge,
    Money,
    Book,
    Inbox,
    // Dashboard figures.
    TrendUp,
    TrendDown,
    MoneyOff,
    LineChart,
    ArrowDown,
    ArrowUp,
    Pending,
    ShoppingBag,
    CircleArrowDown,
    CircleArrowUp,
    AddPerson,
    Storefront,
    Warning,
    // Document and record actions.
    Eye,
    Chat,
    Share,
    Printer,
    Pencil,
    Trash,
    ArrowBack,
    Verified,
    // Cheques: directions, status badges and the dates of a card.
    ArrowSouthWest,
    ArrowNorthEast,
    Check,
    CancelCircle,  // a cross in a circle
    Block,         // a barred circle
    Calendar,
    DoubleCheck,
    Search,
    // The note forms: a sheet with an arrow turning back, the rupee sign,
    // lines of notes.
    ReturnArrow,
    Rupee,
    Notes,
};

namespace glyphs {

// The glyph in `colour`, `size` logical pixels square, sharp on high-density
// screens.
QPixmap pixmap(Glyph glyph, const QColor& colour, int size);
QIcon icon(Glyph glyph, const QColor& colour, int size = 24);

// Any icon re-coloured: its shape in `colour` (alpha included).
QPixmap tinted(const QIcon& icon, const QColor& colour, int size);

// The application's "VT" badge (the window icon): white letters on the
// accent colour in a rounded square.
QIcon appBadge();

}  // namespace glyphs
