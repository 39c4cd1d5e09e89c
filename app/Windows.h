#pragma once
// The program's windows. All are created at start, in the order below, and
// live until the program ends; every one but the main window is shown
// modally on demand. A window not created (in tests) is nullptr.

class TFMain;
class TFSetCodec;
class QDialog;

namespace Windows {

inline TFMain* FMain = nullptr;
inline QDialog* FSetMail = nullptr;
inline TFSetCodec* FSetCodec = nullptr;
inline QDialog* FAddressBook = nullptr;
inline QDialog* FAdd = nullptr;
inline QDialog* FMod = nullptr;
inline QDialog* FSendMail = nullptr;
inline QDialog* FCheckUpdate = nullptr;

} // namespace Windows
