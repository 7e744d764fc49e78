#pragma once

#include <QtGlobal>

namespace srv {

// How much the fields that are not plain form texts may hold, shared by the
// actions that write them and by the restore that puts a backup back
// (store/business_restore.h), so one rule bounds a field on every path.
// Plain texts are bounded by key in RequestValues::maxLength, figures by
// RequestValues::largestFigure.

// The extra named fields every product of a business may carry: how many a
// business defines, and how long a name and a product's value may be.
constexpr int kMaxItemFields = 10;
constexpr int kMaxItemFieldNameLength = 60;
constexpr int kMaxItemFieldValueLength = 255;

// A category's name, and a unit's name and symbol.
constexpr int kMaxCategoryNameLength = 100;
constexpr int kMaxUnitTextLength = 20;

// The signed QR text of an e-invoice, as the portal sends it.
constexpr int kMaxSignedQrLength = 8000;

// A logo or signature image, as stored.
constexpr qsizetype kMaxImageBytes = 1024 * 1024;

}  // namespace srv
