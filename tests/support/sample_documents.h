#pragma once

#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

// A believable sales invoice in the maps the document renderer reads, for
// tests, benchmarks and screenshots: a Pune business, an intra-state
// customer, `lines` item lines at 5 %, 12 % and 18 % GST, partly paid.
namespace test {

QVariantMap sampleBusiness();
QVariantList sampleItems(int lines);
// The document map whose totals match sampleItems(lines).
QVariantMap sampleInvoice(int lines);
// {"business": …, "document": …, "items": […]}, as render_document reads it.
QJsonObject sampleInvoiceJson(int lines);

}  // namespace test
