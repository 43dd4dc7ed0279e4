// Text between the layers' UTF-16 buffers and QString. Room-private.
#pragma once

#include <QString>

// Copies at most size - 1 units and a terminator; answers the units copied, -1 for no buffer.
inline int rzpq_copy_out(const QString& text, char16_t* out, int size) {
    if (!out || size <= 0) return -1;
    int n = static_cast<int>(text.size());
    if (n > size - 1) n = size - 1;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<char16_t>(text.at(i).unicode());
    out[n] = 0;
    return n;
}

// The layers above break lines with CR LF (the info texts, the dialogs' edits); Qt's edits hold
// LF.
inline QString rzpq_to_crlf(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

inline QString rzpq_from_crlf(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}
