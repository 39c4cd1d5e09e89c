#pragma once
// The update server's answer read as a version file: text whose first line
// holds the current version code, in the form of "VersionCode" in
// Config.ini. Anything else that a server may send with status 200 (the
// login page of a hotel's network, an error page, a file that was never
// text) is told apart here, so that it is never offered as a new version.
// Needs Qt Core only.

#include <QByteArray>
#include <QString>

#include <optional>

namespace UpdateCheck {

// A version code longer than this is no version code.
constexpr qsizetype kMaxVersionLine = 64;

// The first line of an answer (up to its first CR or LF, after a UTF-8
// byte-order mark), exactly as it stands, blanks included. Nothing when the
// answer is no version file:
//  - the answer is not text: invalid UTF-8, or a control character other
//    than tab, CR and LF anywhere in it;
//  - the first line is empty or blank (in any script), holds a second
//    byte-order mark, or is longer than kMaxVersionLine bytes;
//  - the first line holds markup ("<" or ">"), as every web page does.
std::optional<QString> ParseVersionAnswer(const QByteArray& answer);

} // namespace UpdateCheck
