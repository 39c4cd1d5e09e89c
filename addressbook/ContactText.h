#pragma once
// Texts of the contact table as the windows show and take them. The table
// keeps byte strings; tables made on Windows hold them in Windows-1252.
// A cell is read as UTF-8 when it is valid UTF-8 and as Windows-1252
// otherwise; a text is stored in Windows-1252 when every character has a
// place there, and as UTF-8 when not, so that no name is ever lost.

#include <QString>

#include <string>

QString CellText(const std::string& cell);
std::string CellBytes(const QString& text);
