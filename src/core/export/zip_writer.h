#pragma once

#include <QByteArray>

#include <memory>

// A zip package built in memory, each entry deflated as it is written. Made
// for documents the app writes (workbooks): entries are deflated at the
// fastest level, which already shrinks generated XML several times over at a
// fraction of the default level's time. Plain zip, so at most 4 GB.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts entry `name` (ASCII); the previous entry must have ended.
    void begin(const char* name);
    void write(const QByteArray& data);
    void end();
    // begin + write + end.
    void add(const char* name, const QByteArray& data);

    // The package, or empty when compression failed or it outgrew a zip.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
