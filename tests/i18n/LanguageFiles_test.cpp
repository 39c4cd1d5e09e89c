// The shipped language files: complete, consistent with each other, English
// holding the built-in texts, every other language really translated, and
// every window key reaching a component when a window is translated with them.
#include "i18n/IniLang.h"

#include "support/TestFolder.h"

#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Every shipped file with the language name its translator notice shows.
struct ShippedLanguage {
    const char* file;
    const char* name;
};

// Each byte-escaped name is split into adjacent literals wherever a letter follows an escape. In
// C++ a \x escape swallows every hex digit after it, so a following "a" or "e" would become part
// of the escape. The compiler joins the pieces back into one string.
const ShippedLanguage kLanguages[] = {
    {"Catalan.ini", "Catal\xC3\xA0"},
    {"Czech.ini", "\xC4\x8C"
                  "e\xC5\xA1tina"},
    {"Dutch.ini", "Nederlands"},
    {"English.ini", "English"},
    {"French-France.ini", "Fran\xC3\xA7"
                          "ais"},
    {"German.ini", "Deutsch"},
    {"Hungarian.ini", "Magyar"},
    {"Italian.ini", "Italiano"},
    {"Polish.ini", "Polski"},
    {"Portuguese.ini", "Portugu\xC3\xAAs"},
    {"Russian.ini", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
    {"Slovak.ini", "Sloven\xC4\x8Dina"},
    {"Spanish.ini", "Espa\xC3\xB1ol"},
    {"Swedish.ini", "Svenska"},
    {"Turkish.ini", "T\xC3\xBCrk\xC3\xA7"
                    "e"},
    {"Ukrainian.ini", "\xD0\xA3\xD0\xBA\xD1\x80\xD0\xB0\xD1\x97\xD0\xBD\xD1\x81\xD1\x8C\xD0\xBA\xD0\xB0"},
};

// Built once during static initialisation from kLanguages, so the list of test parameters and the
// notice table always name the same files. ::testing::ValuesIn needs a container, which is why the
// file names are copied out.
const std::vector<const char*> kLanguageFiles = [] {
    std::vector<const char*> files;
    for (const ShippedLanguage& language : kLanguages)
        files.push_back(language.file);
    return files;
}();

// gtest accepts only letters, digits and underscores in a parameter's name. The name is the part
// before the first dot with hyphens removed: "French-France.ini" gives "French-France" and then
// "FrenchFrance".
std::string testName(const ::testing::TestParamInfo<const char*>& info) {
    QString name = QString::fromUtf8(info.param).section(u'.', 0, 0);
    return name.remove(u'-').toStdString();
}

// A key every shipped file must hold, with the program's built-in text
// (nullptr where the program has none of its own).
struct RequiredKey {
    // Name of the section the key belongs to, given in the same case as the file writes it.
    const char* section;
    // Full key name. Window keys repeat the section as their prefix ("FMain.xpbRec.Hint"); Misc
    // keys are bare names.
    const char* key;
    // Compared only with English.ini, after trimming, by EnglishHoldsTheBuiltInTexts. A nullptr
    // excludes the key from that comparison, but the key is still required in every file.
    const char* builtIn;
};

// The single list that decides which keys a file must hold and, lowercased, which keys it may hold
// at all. It is also the list English is compared against and the list Spanish must differ on. A
// key added to a shipped file therefore has to be added here too, or HoldsNoKeyOutsideTheKnownOnes
// fails.
const RequiredKey kRequiredKeys[] = {
    // main window
    {"FMain", "FMain.Caption", nullptr},
    {"FMain", "FMain.lbCodec.Caption", nullptr},
    {"FMain", "FMain.lbCodec.Hint", "Codec"},
    {"FMain", "FMain.lbPeso.Caption", "0 Sec."},
    {"FMain", "FMain.lbPeso.Hint", "Time"},
    {"FMain", "FMain.lbSize.Caption", "0 KB"},
    {"FMain", "FMain.lbSize.Hint", "File size"},
    {"FMain", "FMain.lbEstado.Caption", "New File -> Rec"},
    {"FMain", "FMain.lbEstado.Hint", "Display"},
    {"FMain", "FMain.xpbRec.Caption", "Rec"},
    {"FMain", "FMain.xpbRec.Hint", "Rec file"},
    {"FMain", "FMain.xpbStop.Caption", "Stop"},
    {"FMain", "FMain.xpbStop.Hint", "Stop file"},
    {"FMain", "FMain.xpbPlay.Caption", "Play"},
    {"FMain", "FMain.xpbPlay.Hint", "Play file"},
    {"FMain", "FMain.xpbDelete.Caption", "Delete"},
    {"FMain", "FMain.xpbDelete.Hint", "Delete file and open a new one"},
    {"FMain", "FMain.xpbSend.Caption", "Send"},
    {"FMain", "FMain.xpbSend.Hint", "Send compressed file with your e-mail client"},
    {"FMain", "FMain.xpbSave.Caption", "Save"},
    {"FMain", "FMain.xpbSave.Hint", "Save compressed voice file to hard disk"},
    {"FMain", "FMain.xpbtWave.Hint", "Config wave volume control"},
    {"FMain", "FMain.xpbtMic.Hint", "Config mic volume control"},
    {"FMain", "FMain.ProgressBar1.AccessibleName", "Level and position"},
    {"FMain", "FMain.xpbtWave.AccessibleName", "Speakers volume"},
    {"FMain", "FMain.xpbtMic.AccessibleName", "Microphone volume"},
    {"FMain", "FMain.File1.Caption", "&File"},
    {"FMain", "FMain.NuevaGrabacion2.Caption", "&New"},
    {"FMain", "FMain.NuevaGrabacion1.Caption", "&Delete"},
    {"FMain", "FMain.SalvarGrabacion1.Caption", "&Save"},
    {"FMain", "FMain.Enviar1.Caption", "S&end"},
    {"FMain", "FMain.CopyMessage1.Caption", "&Copy message"},
    {"FMain", "FMain.Salir1.Caption", "E&xit"},
    {"FMain", "FMain.Configuracion1.Caption", "&Configuration"},
    {"FMain", "FMain.Language1.Caption", "&Language"},
    {"FMain", "FMain.AdressBook1.Caption", "&AdressBook"},
    {"FMain", "FMain.TextosdelMail1.Caption", "&Mail text"},
    {"FMain", "FMain.SetCoedec1.Caption", "&Codec"},
    {"FMain", "FMain.WaveControl1.Caption", "&Speakers control"},
    {"FMain", "FMain.MicWaveControls1.Caption", "M&icrophone control"},
    {"FMain", "FMain.Microphone1.Caption", "Mic&rophone..."},
    {"FMain", "FMain.Help1.Caption", "&Help"},
    {"FMain", "FMain.AyudaDeParlora1.Caption", "PRL &help"},
    {"FMain", "FMain.FAQ1.Caption", "&F.A.Q."},
    {"FMain", "FMain.HomePage1.Caption", "Home&page"},
    {"FMain", "FMain.ellToAFriend1.Caption", "&Tell to a friend"},
    {"FMain", "FMain.AlertMeAboutUpdates1.Caption", "Check For &Update"},
    {"FMain", "FMain.BugReport1.Caption", "&Bug report"},
    {"FMain", "FMain.License1.Caption", "&License"},
    {"FMain", "FMain.AcercaDeParlora1.Caption", "&About  ..."},
    {"FMain", "FMain.Help2.Caption", "&Help"},
    // mail text dialog
    {"FSetMail", "FSetMail.Caption", "Mail text"},
    {"FSetMail", "FSetMail.stTitle.Caption", nullptr},
    {"FSetMail", "FSetMail.staticText2.Caption", "&Subjet Text"},
    {"FSetMail", "FSetMail.StaticText3.Caption", "&Body Text"},
    {"FSetMail", "FSetMail.AutoNewFileCheck.Caption", "&Open new file after mail was sent"},
    {"FSetMail", "FSetMail.NoticeCheck.Caption", "&Not send Parlora notice with mails  :- ("},
    {"FSetMail", "FSetMail.usePhotoAddressCheck.Caption", "&Use Parlora Photo Address Book"},
    {"FSetMail", "FSetMail.xpbtHelp.Caption", "  &Help"},
    {"FSetMail", "FSetMail.xpbtOK.Caption", "OK"},
    {"FSetMail", "FSetMail.xpbtCancel.Caption", "Cancel"},
    {"FSetMail", "FSetMail.edSubject.AccessibleDescription", "Subject of the voice mails you send"},
    {"FSetMail", "FSetMail.edTextoMail.AccessibleDescription", "Text of the voice mails you send"},
    {"FSetMail", "FSetMail.AutoNewFileCheck.AccessibleDescription",
     "After a mail is sent, the recording is cleared for a new message"},
    {"FSetMail", "FSetMail.NoticeCheck.AccessibleDescription",
     "Leaves out the lines about Parlora at the end of your mails"},
    {"FSetMail", "FSetMail.usePhotoAddressCheck.AccessibleDescription",
     "Choose the receivers of a mail in the Parlora photo address book"},
    {"FSetMail", "FSetMail.xpbtHelp.AccessibleDescription", "Opens the help page of this window (F1)"},
    {"FSetMail", "FSetMail.xpbtOK.AccessibleDescription", "Stores the texts and options and closes the window"},
    {"FSetMail", "FSetMail.xpbtCancel.AccessibleDescription", "Closes the window without keeping the changes"},
    // codec dialog
    {"FSetCodec", "FSetCodec.Caption", "Codec"},
    {"FSetCodec", "FSetCodec.stTitle.Caption", "Select compressor codec"},
    {"FSetCodec", "FSetCodec.rbTrue.Caption", "DSP Group &TrueSpeech  ( 1,0 Kb x Second )"},
    {"FSetCodec", "FSetCodec.rbGsm.Caption", "&GSM  6.10  ( 1,6 Kb x Second )"},
    {"FSetCodec", "FSetCodec.rbMP3lq.Caption", "MP3  &Low Quality  ( 1,0 Kb x Second )"},
    {"FSetCodec", "FSetCodec.rbMP3mq.Caption", "MP3  &Medium Quality  ( 2,0 Kb x Second )"},
    {"FSetCodec", "FSetCodec.rbMP3hq.Caption", "MP3  H&igh Quality ( 3,0 Kb x Second )"},
    {"FSetCodec", "FSetCodec.rbOpus.Caption", "&Opus (voice)  ( 1,4 Kb x Second )"},
    {"FSetCodec", "FSetCodec.xpbtHelp.Caption", "  &Help"},
    {"FSetCodec", "FSetCodec.xpbtOK.Caption", "OK"},
    {"FSetCodec", "FSetCodec.xpbtCancel.Caption", "Cancel"},
    {"FSetCodec", "FSetCodec.rbTrue.AccessibleDescription", "The smallest files for speech"},
    {"FSetCodec", "FSetCodec.rbGsm.AccessibleDescription", "Small files that most desktop players open"},
    {"FSetCodec", "FSetCodec.rbMP3lq.AccessibleDescription", "Small files that play on nearly every device"},
    {"FSetCodec", "FSetCodec.rbMP3mq.AccessibleDescription", "Clearer speech in files twice as large"},
    {"FSetCodec", "FSetCodec.rbMP3hq.AccessibleDescription", "The best sound in the largest files"},
    {"FSetCodec", "FSetCodec.rbOpus.AccessibleDescription",
     "Clear speech in small files for messengers, browsers and phones"},
    {"FSetCodec", "FSetCodec.xpbtHelp.AccessibleDescription", "Opens the help page of this window (F1)"},
    {"FSetCodec", "FSetCodec.xpbtOK.AccessibleDescription", "Uses the chosen codec from now on and closes the window"},
    {"FSetCodec", "FSetCodec.xpbtCancel.AccessibleDescription", "Closes the window and keeps the codec you had"},
    // address book window
    {"FAddressBook", "FAddressBook.Caption", "Parlora Photo Address Book"},
    {"FAddressBook", "FAddressBook.stTitle.Caption", "Edit Parlora photo addressbook"},
    {"FAddressBook", "FAddressBook.xpbtAdd.Caption", "&Add New"},
    {"FAddressBook", "FAddressBook.xpbtAdd.Hint", "Add a new contact to the address book"},
    {"FAddressBook", "FAddressBook.xpbtModify.Caption", "&Edit"},
    {"FAddressBook", "FAddressBook.xpbtModify.Hint", "Change the name, address or photo of the selected contact"},
    {"FAddressBook", "FAddressBook.xpbtDelete.Caption", "&Remove"},
    {"FAddressBook", "FAddressBook.xpbtDelete.Hint", "Remove the selected contact and its photo"},
    {"FAddressBook", "FAddressBook.xpbtBackUp.Caption", "&BackUp"},
    {"FAddressBook", "FAddressBook.xpbtBackUp.Hint", "Save the whole address book into one backup file"},
    {"FAddressBook", "FAddressBook.xpbtRestore.Caption", "Res&tore"},
    {"FAddressBook", "FAddressBook.xpbtRestore.Hint", "Replace the address book with the contents of a backup file"},
    {"FAddressBook", "FAddressBook.xpbtHelp.Caption", "  &Help"},
    {"FAddressBook", "FAddressBook.xpbtHelp.Hint", "Open the help page of this window"},
    {"FAddressBook", "FAddressBook.xpbtPrevious.Caption", "&Previous"},
    {"FAddressBook", "FAddressBook.xpbtPrevious.AccessibleName", "Previous page"},
    {"FAddressBook", "FAddressBook.xpbtPrevious.Hint", "Show the previous ten contacts"},
    {"FAddressBook", "FAddressBook.xpbtNext.Caption", "&Next   >>>"},
    {"FAddressBook", "FAddressBook.xpbtNext.AccessibleName", "Next page"},
    {"FAddressBook", "FAddressBook.xpbtNext.Hint", "Show the next ten contacts"},
    {"FAddressBook", "FAddressBook.Add1.Caption", "&Add New"},
    {"FAddressBook", "FAddressBook.Modify1.Caption", "&Modify"},
    {"FAddressBook", "FAddressBook.Delete1.Caption", "&Remove"},
    // contact editor
    {"FAdd", "FAdd.Caption", "Add a new contact"},
    {"FAdd", "FAdd.stTitle.Caption", "Add a new Contact"},
    {"FAdd", "FAdd.ThumbnailAdd.AccessibleName", "Photo"},
    {"FAdd", "FAdd.ThumbnailAdd.Hint", "Choose a picture file as the contact's photo"},
    {"FAdd", "FAdd.lbName.Caption", "&Name"},
    {"FAdd", "FAdd.edName.Hint", "The contact's name, shown above the photo"},
    {"FAdd", "FAdd.lbMailAddress.Caption", "&Email Address"},
    {"FAdd", "FAdd.edMailAddress.Hint", "The address voice messages to this contact are sent to"},
    {"FAdd", "FAdd.xpbtMailAddress.Caption", "..."},
    {"FAdd", "FAdd.xpbtMailAddress.AccessibleName", "Pick an address"},
    {"FAdd", "FAdd.xpbtMailAddress.Hint", "Pick the address from the desktop's address books"},
    {"FAdd", "FAdd.xpbtHelp.Caption", "  &Help"},
    {"FAdd", "FAdd.xpbtHelp.Hint", "Open the help page of this window"},
    {"FAdd", "FAdd.xpbtOk.Caption", "&Ok"},
    {"FAdd", "FAdd.xpbtOk.Hint", "Add the contact to the address book"},
    {"FAdd", "FAdd.xpbtCancel.Caption", "&Cancel"},
    {"FAdd", "FAdd.xpbtCancel.Hint", "Close the window without saving"},
    {"FMod", "FMod.Caption", "Modify Data"},
    {"FMod", "FMod.stTitle.Caption", "Edit Contact Data"},
    {"FMod", "FMod.ThumbnailAdd.AccessibleName", "Photo"},
    {"FMod", "FMod.ThumbnailAdd.Hint", "Choose a picture file as the contact's photo"},
    {"FMod", "FMod.lbName.Caption", "&Name"},
    {"FMod", "FMod.edName.Hint", "The contact's name, shown above the photo"},
    {"FMod", "FMod.lbMailAddress.Caption", "&Email Address"},
    {"FMod", "FMod.edMailAddress.Hint", "The address voice messages to this contact are sent to"},
    {"FMod", "FMod.xpbtMailAddress.Caption", "..."},
    {"FMod", "FMod.xpbtMailAddress.AccessibleName", "Pick an address"},
    {"FMod", "FMod.xpbtMailAddress.Hint", "Pick the address from the desktop's address books"},
    {"FMod", "FMod.xpbtHelp.Caption", "  &Help"},
    {"FMod", "FMod.xpbtHelp.Hint", "Open the help page of this window"},
    {"FMod", "FMod.xpbtOk.Caption", "&Ok"},
    {"FMod", "FMod.xpbtOk.Hint", "Save the changes to the contact"},
    {"FMod", "FMod.xpbtCancel.Caption", "&Cancel"},
    {"FMod", "FMod.xpbtCancel.Hint", "Close the window without saving"},
    // recipient picker
    {"FSendMail", "FSendMail.Caption", "Send Mail To: (Click on the photo)"},
    {"FSendMail", "FSendMail.stTitle.Caption", "Select Send mail to..."},
    {"FSendMail", "FSendMail.xpbtHelp.Caption", "  &Help"},
    {"FSendMail", "FSendMail.xpbtHelp.Hint", "Open the help page of this window"},
    {"FSendMail", "FSendMail.xpbtPrevious.Caption", "<<<   &Previous"},
    {"FSendMail", "FSendMail.xpbtPrevious.AccessibleName", "Previous page"},
    {"FSendMail", "FSendMail.xpbtPrevious.Hint", "Show the previous ten contacts"},
    {"FSendMail", "FSendMail.xpbtNext.Caption", "&Next   >>>"},
    {"FSendMail", "FSendMail.xpbtNext.AccessibleName", "Next page"},
    {"FSendMail", "FSendMail.xpbtNext.Hint", "Show the next ten contacts"},
    // update check
    {"FCheckUpdate", "FCheckUpdate.Caption", "Check for updates"},
    {"FCheckUpdate", "FCheckUpdate.stTitle.Caption", "Checking for updates"},
    {"FCheckUpdate", "FCheckUpdate.xpbtYes.Caption", "&Yes"},
    {"FCheckUpdate", "FCheckUpdate.xpbtNo.Caption", "&No"},
    {"FCheckUpdate", "FCheckUpdate.xpbtOk.Caption", "&Ok"},
    {"FCheckUpdate", "FCheckUpdate.ProgresBar.AccessibleName", "Download progress"},
    {"FCheckUpdate", "FCheckUpdate.xpbtYes.AccessibleDescription", "Opens the download page of the new version"},
    {"FCheckUpdate", "FCheckUpdate.xpbtNo.AccessibleDescription",
     "Closes the window without opening the download page"},
    {"FCheckUpdate", "FCheckUpdate.xpbtOk.AccessibleDescription", "Closes the window"},
    // run-time texts: recording and playback
    {"Misc", "NewF", "New File -> Rec"},
    {"Misc", "Sec", "Sec."},
    {"Misc", "KB", "KB"},
    {"Misc", "Recg", "Recording..."},
    {"Misc", "Palyg", "Playing..."},
    {"Misc", "Ready", "< Ready >"},
    {"Misc", "EmpRecFirst", "Empty file, Please record your voice first"},
    // the recorder's failures
    {"Misc", "NoMic", "No microphone can be used: the sound server is not running or has no input device."},
    {"Misc", "MicLost",
     "Recording stopped: the microphone or the sound server is gone. What was recorded until then is kept."},
    {"Misc", "NoOutput", "The message cannot be played: the sound server is not running or has no output device."},
    {"Misc", "OutputLost", "Playing stopped: the sound output or the sound server is gone."},
    {"Misc", "DevClosed",
     "The recording device is not open: the file 00.Wav in the program folder is missing or damaged."},
    // compressing, saving, sending
    {"Misc", "ErCodFormat", "Error, Incompatible Format. Please, Select Other Codec"},
    {"Misc", "DelXNewF", "Delete > for New File"},
    {"Misc", "Comp1", "Compressing..."},
    {"Misc", "Comp2", ">>>"},
    {"Misc", "UnsavedF", "Unsaved File - Abort by user"},
    {"Misc", "Subject", nullptr},
    {"Misc", "BodyText", "Hello, open the voice file."},
    {"Misc", "Notice1", "Voice message made with:"},
    {"Misc", "Notice4", "It's 100% freeware!"},
    // a mail client that cannot take attachments (web mail): the file on the clipboard and in its folder
    {"Misc", "AttachPaste",
     "Your e-mail program cannot take the attachment from Parlora. The voice message is on the clipboard and in the "
     "folder shown: paste it into the message (Ctrl+V) or drag it there."},
    // a name that receives its extension after the save dialog; MP3 without its encoder
    {"Misc", "ReplaceFile", "A file with this name already exists. Do you want to replace it?"},
    {"Misc", "NoMp3Encoder",
     "MP3 needs the encoder \"lame\", which is not installed. Install the package \"lame\" or choose another codec."},
    // a failed hand-over to the mail program
    {"Misc", "MailNoClient",
     "No e-mail program is set up on this desktop. Set one up as the program for e-mail, or attach the voice message "
     "to a mail by hand."},
    {"Misc", "MailClientFailed",
     "The e-mail program ended with an error. Try again, or attach the voice message to a mail by hand."},
    {"Misc", "MessageKeptIn", "The voice message was kept in this file:"},
    // one program per folder
    {"Misc", "AlreadyRunning",
     "Parlora is already running on this folder but does not answer.*|*Close it, or end it if it hangs, and start "
     "Parlora again."},
    {"Misc", "InstanceLock", "Parlora cannot make sure that it runs only once on this folder:"},
    // standard dialog buttons where Qt's catalog lacks them; Qt's own texts
    {"Misc", "BtnOK", "OK"},
    {"Misc", "BtnCancel", "Cancel"},
    {"Misc", "BtnYes", "&Yes"},
    {"Misc", "BtnNo", "&No"},
    // recommendation mail
    {"Misc", "Tell1", "Hi,"},
    {"Misc", "Tell2", "I've discovered a great software called Parlora."},
    {"Misc", "Tell3", "With Parlora you can send voice mail messages to anyone with a email address."},
    {"Misc", "Tell4", "The recipient don't need any special software to listen your messages,"},
    {"Misc", "Tell5", "only by double-click the file, can listen it using the default audio player."},
    {"Misc", "Tell6", "Only 32 KB for a 30 seconds voice message and it's a very light software,"},
    {"Misc", "Tell7", "less than 700 KB for the installer file."},
    {"Misc", "Tell8", nullptr},
    {"Misc", "Tell9", "For download go to: "},
    {"Misc", "Tell10", "Best wishes!"},
    // address book
    {"Misc", "NoMail", "Please write a valid emailAddress"},
    {"Misc", "NoName", "Please write a  valid name"},
    {"Misc", "SelByClick", "Select an address by double click"},
    {"Misc", "SearchAddress", "Search:"},
    {"Misc", "OpenVCard", "Open vCard file..."},
    {"Misc", "VCardFiles", "vCard files"},
    // kinds of file in the file dialogs' type lists (the patterns follow)
    {"Misc", "WavFile", "wav file"},
    {"Misc", "Mp3File", "mp3 file"},
    {"Misc", "OpusFile", "opus file"},
    {"Misc", "LangFile", "Language ini file"},
    {"Misc", "PloFile", "Parlora file"},
    {"Misc", "AllFiles", "All files"},
    {"Misc", "PicFilter", "Pictures"},
    // the codec label before a codec is chosen, the microphone dialog's entries
    {"Misc", "CodecDefault", "%1 (default)"},
    {"Misc", "MicDefaultIs", "Default microphone of the system: %1"},
    {"Misc", "MicNotConnected", "%1 (not connected)"},
    // a help page that no program could open
    {"Misc", "NoBrowser", "No web browser could open the page. You can open it yourself:*|*%1"},
    {"Misc", "BooksNotRead", "These address books could not be read:"},
    {"Misc", "SearchAddressDesc", "Shows only the addresses that contain this text"},
    {"Misc", "AddressListDesc", "The people of your address books; Enter or a double click chooses the selected one"},
    {"Misc", "OpenVCardDesc", "Adds the addresses of a vCard file to the list"},
    {"Misc", "AddressOkDesc", "Chooses the selected address"},
    {"Misc", "AddressCancelDesc", "Closes the window without choosing an address"},
    // address books skipped: why, after the book's name; the busy bar while they are read
    {"Misc", "BookUnreadable", "damaged, or not an address book"},
    {"Misc", "BookNoAccess", "the file cannot be opened"},
    {"Misc", "BookTooLarge", "reading it took too long; the file may be damaged"},
    {"Misc", "ReadingBooks", "Reading the address books..."},
    {"Misc", "NoAdded", "No address added"},
    {"Misc", "NoUserSel", "No User Selected"},
    {"Misc", "DeleteContact", "Delete"},
    {"Misc", "ErrorOnBackUp", "BackUp Error"},
    {"Misc", "ErrorOnrestore", "Restore Error"},
    {"Misc", "PhotoNotMade", "This file cannot be used as a photo:"},
    {"Misc", "ContactNotSaved", "The address book could not be saved:"},
    // what a screen reader says of a photo tile
    {"Misc", "TileEmpty", "Empty place"},
    {"Misc", "TileEmptyHint", "No contact in this place"},
    {"Misc", "TileNoName", "Contact without a name"},
    {"Misc", "TileMail", "E-mail address: %1"},
    {"Misc", "TileNoMail", "No e-mail address"},
    // translator notice and language dialog (their built-in texts are the
    // fallback without any file, not the English file's content)
    {"Misc", "Lang", nullptr},
    {"Misc", "Tit", nullptr},
    {"Misc", "Name", nullptr},
    {"Misc", "Mail", nullptr},
    {"Misc", "OpenD", "Select Your Language"},
    // update check
    {"Misc", "Update1", "Conecting with server"},
    {"Misc", "Update2", "Getting data"},
    {"Misc", "Update3", "Done"},
    {"Misc", "YesUpdate", "There is a new version avaible"},
    {"Misc", "WantDown", "\xC2\xBFGo to download page?"},
    {"Misc", "NoUpdate", "No Updates"},
    {"Misc", "LastVerConf", "You have the last version"},
    {"Misc", "UpdateError", "You are not connected to internet"},
    {"Misc", "UpdateStatus", "The update server answered with error %1."},
    {"Misc", "UpdateTooLarge", "The update server's answer is too large to be a version file."},
    {"Misc", "UpdateTimeout", "The update server did not answer in time."},
    {"Misc", "UpdateUnread", "The update server's answer could not be read."},
    // bug report
    {"Misc", "BugRep1", "Please, write a bug description (in english, spanish or italian)"},
    {"Misc", "BugRep2", "Please, don't remove the attached file (BugReport.log)"},
    {"Misc", "BugRep3", "Because have important information for fix any bug"},
    {"Misc", "BugRepErr", "The bug report could not be made:"},
    // input device choice
    {"Misc", "MicDlgTitle", "Microphone"},
    {"Misc", "MicDlgLabel", "Record from:"},
    {"Misc", "MicLevel", "Input level"},
    {"Misc", "MicDefault", "Default microphone of the system"},
    {"Misc", "MicGone", "The chosen microphone is not connected: recording from the default one."},
    {"Misc", "MicNotStored", "The choice could not be stored in Config.ini."},
    {"Misc", "MicListDesc", "The microphones of this computer; the level bar below shows what the selected one hears"},
    {"Misc", "MicOkDesc", "Records from the selected microphone from now on"},
    {"Misc", "MicCancelDesc", "Closes the window and keeps the microphone you had"},
    // settings that cannot be written (the file's name follows)
    {"Misc", "SettingsNotStored",
     "Your settings cannot be written to this file. Parlora keeps them only until it is closed:"},
    // volume panels
    {"Misc", "NoVolPanel",
     "No volume control program was found. Please install \"pavucontrol\" (PulseAudio Volume Control) with your "
     "system's software manager."},
    // unsaved takes: the offer after a crash, the question on closing, the
    // unprotected take, the silent microphone
    {"Misc", "RecoverAsk", "Recovered an unsaved message of %1 seconds from %2."},
    {"Misc", "RecoverKeep", "Restore it"},
    {"Misc", "RecoverDrop", "Discard it"},
    {"Misc", "CloseAsk", "The message you recorded has not been saved or sent. Discard it?"},
    {"Misc", "CloseDiscard", "Discard"},
    {"Misc", "CloseCancel", "Cancel"},
    {"Misc", "NotProtected", "This take is not protected: its copy on disk cannot be written."},
    {"Misc", "SilentMic", "No sound comes from the microphone \"%1\"."},
};

// Keys that must stay empty in every file: the texts they address are set
// by the program at run time (title with the version, configured codec).
const QSet<QString> kMustBeEmpty = {QStringLiteral("fmain.caption"), QStringLiteral("fmain.lbcodec.caption")};
// Keys allowed to be empty: the recommendation mail's blank eighth line.
const QSet<QString> kMayBeEmpty = {QStringLiteral("tell8")};
// Keys whose Spanish text may equal the English one.
const QSet<QString> kSameInBothLanguages = {QStringLiteral("kb"),
                                            QStringLiteral("comp2"),
                                            QStringLiteral("mail"),
                                            QStringLiteral("fmain.lbsize.caption"),
                                            QStringLiteral("fadd.xpbtmailaddress.caption"),
                                            QStringLiteral("fmod.xpbtmailaddress.caption"),
                                            QStringLiteral("fcheckupdate.xpbtno.caption"),
                                            QStringLiteral("btnno")};

// Reads the files from the source tree's data/Languages folder, not from the build output. Only
// LoadsFromTheProgramFolder... and the window test go through the loader's own folder.
QString sourceLanguageFile(const char* name) {
    return sourceDir() + QStringLiteral("/data/Languages/") + QString::fromUtf8(name);
}

// A file that cannot be opened yields an empty array rather than an error.
// IsUtf8WithoutRepeatedSectionsOrKeys catches this with its non-empty assertion. The other tests
// parse the empty content and then fail on the first missing key.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the source-tree copy of a shipped file. Each call reads the file again; nothing is cached
// between tests.
LanguageFile shipped(const char* name) { return LanguageFile::parse(readAll(sourceLanguageFile(name))); }

// Produces e.g. "FMain/FMain.lbCodec.Hint". It is used for failure messages and, lowercased, as an
// entry of the set of known keys.
QString required(const RequiredKey& k) { return QString::fromUtf8(k.section) + u'/' + QString::fromUtf8(k.key); }

// Sorted "section/key" names of a loaded file.
QStringList allKeys(const LanguageFile& file) {
    // The names come as the parser stores them. The tests compare them with lowercased names
    // ("misc", "caption", the known set), so they rely on the parser keeping sections and keys in
    // lower case.
    QStringList keys;
    for (auto s = file.sections.cbegin(); s != file.sections.cend(); ++s)
        for (auto k = s->cbegin(); k != s->cend(); ++k)
            keys.append(s.key() + u'/' + k.key());
    // Sorting makes two files with the same keys give equal lists whatever order the parser's
    // containers iterate in. EXPECT_EQ on the lists can then report exactly the keys that differ.
    keys.sort();
    return keys;
}

// Parameterised by a shipped file name taken from kLanguageFiles; GetParam() is passed straight to
// shipped() and to the loader.
class ShippedFileTest : public ::testing::TestWithParam<const char*> {};

// Works on the raw text rather than a parsed LanguageFile, because the parser would keep only one
// of two equal keys, and the repetition would no longer be visible.
TEST_P(ShippedFileTest, IsUtf8WithoutRepeatedSectionsOrKeys) {
    // An empty or missing file stops the test here, before the decoding and line checks, which
    // could not tell anything from no content.
    const QByteArray content = readAll(sourceLanguageFile(GetParam()));
    ASSERT_FALSE(content.isEmpty());
    // The decoder keeps its error state after the call, so hasError() afterwards reports any
    // invalid byte sequence anywhere in the content.
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(content);
    ASSERT_FALSE(decoder.hasError()) << "the shipped files are UTF-8";
    // A repeated section or key would silently hide the earlier one.
    QSet<QString> sections;
    QSet<QString> keysOfSection;
    QString section;
    // Splitting on '\n' alone is enough: trimmed() below also removes a '\r' left by CRLF line
    // ends, as well as leading and trailing blanks.
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        // Blank lines and lines starting with ';' define nothing and are left out of both
        // uniqueness checks.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[ FMain ]" becomes "fmain". Lowercasing makes "[FMain]" and "[fmain]" count as the
            // same section, matching the case-insensitive lookups used elsewhere.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            EXPECT_FALSE(sections.contains(section)) << "section repeated: " << section.toStdString();
            sections.insert(section);
            // Keys need to be unique only within one section, so the set is cleared at each
            // header. The same key under two different sections is not reported.
            keysOfSection.clear();
            continue;
        }
        // Any definition must follow a section header. ASSERT ends the test at the first such
        // line, since every later line would be misattributed.
        ASSERT_FALSE(section.isEmpty()) << "line before the first section: " << line.toStdString();
        const qsizetype eq = line.indexOf(u'=');
        // Rejects both a line with no '=' (index -1) and one starting with '=' (index 0), whose
        // key would be empty.
        ASSERT_GT(eq, 0) << "line that defines nothing: " << line.toStdString();
        // Lowercased like the section names, so "Caption" and "caption" under one section count as
        // a repeat.
        const QString key = line.left(eq).trimmed().toLower();
        EXPECT_FALSE(keysOfSection.contains(key)) << "key repeated: " << key.toStdString();
        keysOfSection.insert(key);
    }
}

// The sentinel default tells an absent key apart from one present with an empty text, which
// value() alone would return as the same empty string.
TEST_P(ShippedFileTest, HoldsEveryRequiredKeyWithAText) {
    const LanguageFile file = shipped(GetParam());
    const QString missing = QStringLiteral("<missing>");
    for (const RequiredKey& k : kRequiredKeys) {
        const QString value = file.value(QString::fromUtf8(k.section), QString::fromUtf8(k.key), missing);
        // The lowercase form is only for looking up the exception sets, which hold lowercase
        // names.
        const QString key = QString::fromUtf8(k.key).toLower();
        // ASSERT stops the test at the first absent key, so a file missing several keys reports
        // them one run at a time.
        ASSERT_NE(value, missing) << required(k).toStdString();
        // Three rules: FMain.Caption and FMain.lbCodec.Caption must be empty, Tell8 may be either,
        // and every other key needs a text. For example, a translated FMain.Caption fails here,
        // because it would overwrite the title the program sets at run time.
        if (kMustBeEmpty.contains(key)) {
            EXPECT_TRUE(value.isEmpty()) << required(k).toStdString() << " must leave the run-time text alone";
        } else if (!kMayBeEmpty.contains(key)) {
            EXPECT_FALSE(value.isEmpty()) << required(k).toStdString();
        }
    }
}

// Every key of the file must appear in kRequiredKeys. Together with HoldsEveryRequiredKeyWithAText
// this pins each file to exactly the listed keys.
TEST_P(ShippedFileTest, HoldsNoKeyOutsideTheKnownOnes) {
    // Built per test from kRequiredKeys as lowercase "section/key" names, the form allKeys yields.
    QSet<QString> known;
    for (const RequiredKey& k : kRequiredKeys)
        known.insert(required(k).toLower());
    for (const QString& key : allKeys(shipped(GetParam())))
        EXPECT_TRUE(known.contains(key)) << "unknown key " << key.toStdString();
}

// A window key is "<Section>.<component>.<property>" or "<Section>.Caption". For
// "FMain.lbCodec.Caption" the regex captures "FMain"; "FMain.Caption" matches the second
// alternative with the same capture. The captured prefix is then compared with the section the key
// is filed under.
TEST_P(ShippedFileTest, WindowKeysNameTheirOwnWindow) {
    static const QRegularExpression componentKey(
        QStringLiteral(
            R"(^([A-Za-z0-9_]+)\.(?:[A-Za-z0-9_]+\.(?:caption|hint|accessiblename|accessibledescription|lines\[\d+\]|items\[\d+\])|caption)$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Parsed from the source tree; the sections and keys come back in the parser's lower case, the
    // form the captured prefix is compared in.
    const LanguageFile file = shipped(GetParam());
    for (auto s = file.sections.cbegin(); s != file.sections.cend(); ++s) {
        // Misc holds run-time texts with free names, not component keys, so the pattern does not
        // apply there.
        if (s.key() == u"misc")
            continue;
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            const auto match = componentKey.match(k.key());
            // A key that fails the pattern is a stop, since its prefix cannot be compared.
            ASSERT_TRUE(match.hasMatch()) << k.key().toStdString();
            // The captured text keeps the case of the key as the parser returns it. It is compared
            // unchanged with the section name, so a key filed under the wrong window fails even
            // when its shape is right.
            EXPECT_EQ(match.captured(1), s.key()) << k.key().toStdString();
        }
    }
}

// gtest pairs instantiations with TEST_P cases only once all are registered. The parameterised
// tests written below this line therefore run for every file too, named e.g.
// Shipped/ShippedFileTest.IsTranslatedFromEnglish/German.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedFileTest, ::testing::ValuesIn(kLanguageFiles), testName);

// Keys added for English reach every language: each English key is there
// with a text wherever English has one, broken into as many lines, and no
// file holds keys English lacks.
TEST_P(ShippedFileTest, HoldsEveryEnglishKeyWithAsManyLines) {
    // English.ini is the reference, so this test also holds it to its own keys, which it trivially
    // passes.
    const LanguageFile english = shipped("English.ini");
    const LanguageFile file = shipped(GetParam());
    const QString missing = QStringLiteral("<missing>");
    // Walks English's keys rather than the required list, so a key added to English alone fails
    // for every other file until it is translated.
    for (auto s = english.sections.cbegin(); s != english.sections.cend(); ++s) {
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            const std::string where = (s.key() + u'/' + k.key()).toStdString();
            const QString value = file.value(s.key(), k.key(), missing);
            // ASSERT stops at the first English key the file lacks, before its value is inspected.
            ASSERT_NE(value, missing) << where;
            // Emptiness must match both ways. For example, FMain.Caption empty in English must be
            // empty here, and a text English has must not be blank here.
            EXPECT_EQ(value.isEmpty(), k->isEmpty()) << where;
            // "*|*" separates the lines of a message. AlreadyRunning holds one separator in
            // English, so each file must break it into exactly two parts too.
            EXPECT_EQ(value.count(QStringLiteral("*|*")), k->count(QStringLiteral("*|*"))) << where;
        }
    }
    // The check in the other direction: any key the file has and English lacks makes the sorted
    // lists differ, and gtest prints both.
    EXPECT_EQ(allKeys(file), allKeys(english));
}

// A file copied from English and left untranslated would pass every check of
// completeness; at most a few words (OK, Codec, Stop, ...) may stay the same.
TEST_P(ShippedFileTest, IsTranslatedFromEnglish) {
    // English.ini is always identical to itself, so it is skipped rather than counted as
    // untranslated.
    if (QString::fromUtf8(GetParam()) == u"English.ini")
        GTEST_SKIP() << "the source language";
    const LanguageFile english = shipped("English.ini");
    const LanguageFile file = shipped(GetParam());
    int texts = 0, unchanged = 0;
    for (auto s = english.sections.cbegin(); s != english.sections.cend(); ++s) {
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            // Empty English texts (FMain.Caption, Tell8 and the like) are left out of both counts:
            // an empty text in both files says nothing about translation.
            if (k->isEmpty())
                continue;
            ++texts;
            // A key missing from the file gives value()'s default here. Absent keys are reported
            // by HoldsEveryEnglishKeyWithAsManyLines, not by this count.
            if (file.value(s.key(), k.key()) == *k)
                ++unchanged;
        }
    }
    // Guards the ratio below. With only a handful of texts a few shared words such as "OK" would
    // already exceed the limit, and with none the check would pass on nothing.
    ASSERT_GT(texts, 100);
    // At most 15 percent may be unchanged, checked in integers to avoid division. With 300 texts,
    // 45 unchanged give 4500 <= 4500 and pass, while 46 give 4600 and fail.
    EXPECT_LE(unchanged * 100, texts * 15) << unchanged << " of " << texts << " texts are the English ones";
}

// The captions the main window starts with are the texts it later sets at
// run time, so a new take looks the same as the first one.
TEST_P(ShippedFileTest, StartCaptionsMatchTheRunTimeTexts) {
    // The same key names are used in every file, so the relation can be checked without knowing
    // the language.
    const LanguageFile file = shipped(GetParam());
    // Keys are passed in their written case; these lookups rely on value() finding them regardless
    // of the parser's lowercasing.
    const auto fmain = [&file](const char* key) { return file.value(QStringLiteral("FMain"), QString::fromUtf8(key)); };
    const auto misc = [&file](const char* key) { return file.value(QStringLiteral("Misc"), QString::fromUtf8(key)); };
    // In English "0 Sec." must equal "0 " plus Misc/Sec "Sec.". A file translating the two
    // independently, e.g. with a different abbreviation, fails here.
    EXPECT_EQ(fmain("FMain.lbPeso.Caption"), QStringLiteral("0 ") + misc("Sec"));
    // The same rule for the size label: "0 " followed by the file's Misc/KB text, "0 KB" in
    // English.
    EXPECT_EQ(fmain("FMain.lbSize.Caption"), QStringLiteral("0 ") + misc("KB"));
    // The status label starts with exactly the text it shows again after each new file.
    EXPECT_EQ(fmain("FMain.lbEstado.Caption"), misc("NewF"));
}

// The build lays every file out where the loader finds it, with the maker's
// contact address of the build settings in its notice.
TEST_P(ShippedFileTest, LoadsFromTheProgramFolderWithTheBuildsContactAddress) {
    // The folder object lives for the whole test, and LoadLanguage reads from the program folder
    // it provides, as in the window test.
    TestFolder folder;
    // Goes through the program's own loader by file name rather than the source path, so this
    // checks the laid-out copy.
    const std::optional<LanguageFile> loaded = LoadLanguage(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(loaded) << GetParam();
    // Only the laid-out copy is compared with the build-defined support address. The source-tree
    // copy may hold other text there, since the next line compares key sets only, not values.
    EXPECT_EQ(loaded->value(QStringLiteral("Misc"), QStringLiteral("Mail")), QStringLiteral(PARLORA_SUPPORT_MAIL));
    // The laid-out copy must carry exactly the keys of the source file, so the layout step neither
    // drops nor adds keys.
    EXPECT_EQ(allKeys(*loaded), allKeys(shipped(GetParam())));
}

// Built-in texts that the English file spells right: the program keeps the
// original texts for a start without any language file.
const QHash<QString, QString> kCorrectedInEnglish = {
    {QStringLiteral("Update1"), QStringLiteral("Connecting to the server")},
    {QStringLiteral("YesUpdate"), QStringLiteral("There is a new version available")},
    {QStringLiteral("WantDown"), QStringLiteral("Go to the download page?")},
};

// The English values of these keys differ from their built-in texts in kRequiredKeys.
// EnglishHoldsTheBuiltInTexts skips them and this test pins their corrected wording instead.
TEST(ShippedLanguageFiles, EnglishCorrectsTheMisspelledBuiltInTexts) {
    const LanguageFile english = shipped("English.ini");
    for (auto it = kCorrectedInEnglish.cbegin(); it != kCorrectedInEnglish.cend(); ++it)
        EXPECT_EQ(english.value(QStringLiteral("Misc"), it.key()), it.value()) << it.key().toStdString();
}

// English must reproduce each non-null built-in text, so a start with English.ini shows what a
// start without any file would show.
TEST(ShippedLanguageFiles, EnglishHoldsTheBuiltInTexts) {
    const LanguageFile english = shipped("English.ini");
    for (const RequiredKey& k : kRequiredKeys) {
        // A key lacking a built-in text, or one whose English wording is corrected, has no single
        // text to compare against here.
        if (!k.builtIn || kCorrectedInEnglish.contains(QString::fromUtf8(k.key)))
            continue;
        // Blanks at the ends cannot be written in a file ("  Help" reads "Help").
        const QString builtIn = QString::fromUtf8(k.builtIn).trimmed();
        // Compared after trimming the built-in text: "  &Help" must appear in English.ini as
        // "&Help".
        EXPECT_EQ(english.value(QString::fromUtf8(k.section), QString::fromUtf8(k.key)), builtIn)
            << required(k).toStdString();
    }
}

// Only Spanish is checked key by key. The other languages are held to the 15 percent limit of
// IsTranslatedFromEnglish instead.
TEST(ShippedLanguageFiles, SpanishIsTranslated) {
    const LanguageFile english = shipped("English.ini");
    const LanguageFile spanish = shipped("Spanish.ini");
    for (const RequiredKey& k : kRequiredKeys) {
        // Lowercased both for the exception sets and as the lookup key below, which relies on
        // value() matching keys regardless of case.
        const QString key = QString::fromUtf8(k.key).toLower();
        // Skips the keys that must or may be empty, whose texts could coincide, and the short ones
        // both languages share, e.g. "KB", "..." or "&No".
        if (kMustBeEmpty.contains(key) || kMayBeEmpty.contains(key) || kSameInBothLanguages.contains(key))
            continue;
        const QString section = QString::fromUtf8(k.section);
        // Any other required key whose Spanish text equals the English one counts as left
        // untranslated.
        EXPECT_NE(spanish.value(section, key), english.value(section, key)) << required(k).toStdString();
    }
}

// Captions that share a menu or a dialog, whose mnemonics ("&" before a
// letter, Alt+letter) must each lead to one component.
struct MnemonicGroup {
    // Section whose window or menus hold the components; it is also the key prefix, as in
    // "FMain.File1.Caption".
    const char* section;
    // Object names of the captions that share one menu or dialog. The Caption key is built from
    // them, so they must be spelled as in the files.
    std::vector<const char*> components;
};

// One entry per set of captions reachable together. FMain is split into the menu bar titles, the
// File, Configuration and Help menus, and Help2 on its own. A group of one still has to hold
// exactly one "&".
const MnemonicGroup kMnemonicGroups[] = {
    {"FMain", {"File1", "Configuracion1", "Help1"}},
    {"FMain", {"NuevaGrabacion2", "NuevaGrabacion1", "SalvarGrabacion1", "Enviar1", "CopyMessage1", "Salir1"}},
    {"FMain",
     {"Language1", "AdressBook1", "TextosdelMail1", "SetCoedec1", "WaveControl1", "MicWaveControls1", "Microphone1"}},
    {"FMain",
     {"AyudaDeParlora1", "FAQ1", "HomePage1", "ellToAFriend1", "AlertMeAboutUpdates1", "BugReport1", "License1",
      "AcercaDeParlora1"}},
    {"FMain", {"Help2"}},
    {"FSetMail", {"staticText2", "StaticText3", "AutoNewFileCheck", "NoticeCheck", "usePhotoAddressCheck", "xpbtHelp"}},
    {"FSetCodec", {"rbTrue", "rbGsm", "rbMP3lq", "rbMP3mq", "rbMP3hq", "rbOpus", "xpbtHelp"}},
    {"FCheckUpdate", {"xpbtYes", "xpbtNo", "xpbtOk"}},
    {"FAddressBook",
     {"xpbtAdd", "xpbtModify", "xpbtDelete", "xpbtBackUp", "xpbtRestore", "xpbtHelp", "xpbtPrevious", "xpbtNext"}},
    {"FAddressBook", {"Add1", "Modify1", "Delete1"}},
    {"FAdd", {"lbName", "lbMailAddress", "xpbtHelp", "xpbtOk", "xpbtCancel"}},
    {"FMod", {"lbName", "lbMailAddress", "xpbtHelp", "xpbtOk", "xpbtCancel"}},
    {"FSendMail", {"xpbtHelp", "xpbtPrevious", "xpbtNext"}},
};

// Every file gives each of these captions one mnemonic of its own choice,
// on a letter no other caption of the group uses.
TEST_P(ShippedFileTest, MenusAndDialogsHaveOneMnemonicPerCaption) {
    const LanguageFile file = shipped(GetParam());
    for (const MnemonicGroup& group : kMnemonicGroups) {
        QSet<QString> letters;
        for (const char* component : group.components) {
            const QString section = QString::fromUtf8(group.section);
            // Built as "<Section>.<component>.Caption". The lookup relies on value() matching this
            // mixed-case key against the parser's stored form.
            const QString key = section + u'.' + QString::fromUtf8(component) + QStringLiteral(".Caption");
            const QString caption = file.value(section, key);
            // Exactly one '&' per caption: none would leave the component without a mnemonic. An
            // escaped "&&" or a second marker counts as more than one.
            ASSERT_EQ(caption.count(u'&'), 1) << key.toStdString() << ": " << caption.toStdString();
            // QKeySequence::mnemonic upper-cases the letter after '&'. "&File" gives Alt+F, and
            // "&find" would give the same sequence, so case does not make two mnemonics distinct.
            const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
            // An empty sequence means the '&' is last or precedes a character that cannot be a
            // mnemonic.
            ASSERT_FALSE(mnemonic.isEmpty()) << key.toStdString();
            // The text form, e.g. "Alt+E" for "S&end" or "Alt+X" for "E&xit", is what is compared
            // across the group.
            const QString letter = mnemonic.toString();
            EXPECT_FALSE(letters.contains(letter)) << key.toStdString() << " repeats " << letter.toStdString();
            letters.insert(letter);
        }
    }
}

// The translator notice names the file's own language.
TEST(ShippedLanguageFiles, NoticeNamesTheLanguage) {
    // Not parameterised: kLanguages pairs each file with its own name, which the file list alone
    // does not carry.
    for (const ShippedLanguage& language : kLanguages) {
        const LanguageFile file = shipped(language.file);
        // Misc/Lang must equal the UTF-8 name listed for the file exactly, with no surrounding
        // text.
        EXPECT_EQ(file.value(QStringLiteral("Misc"), QStringLiteral("Lang")), QString::fromUtf8(language.name))
            << language.file;
        // Only the shape of the notice's contact is checked in the source copy: it must hold an
        // '@'.
        EXPECT_TRUE(file.value(QStringLiteral("Misc"), QStringLiteral("Mail")).contains(u'@')) << language.file;
    }
}

// Every window key of the files reaches its component: a stand-in window per
// section with one label per component name, translated through the program
// folder the build laid out, ends up showing exactly the file's texts.
class TranslatedWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    // LanguageTexts and ActiveLanguage are program-wide. Resetting them here, which gtest also
    // does after a failed ASSERT, keeps one parameter's loaded language from reaching the next
    // test.
    void TearDown() override {
        LanguageTexts.reset();
        ActiveLanguage.clear();
    }
};

// Checks that translating a window by name puts each caption, hint and accessible text of the file
// onto the component of the same object name.
TEST_P(TranslatedWindowTest, EveryCaptionAndHintReachesItsComponent) {
    // Kept alive until the end of the test, since ApplyActiveLanguage loads the file from the
    // folder it provides.
    TestFolder folder; // a copy of the shipped files
    const LanguageFile file = shipped(GetParam());
    // ApplyActiveLanguage is given only the window and finds the file through this name.
    // LanguageTexts is empty at this point, so the assertion after the call shows it was loaded
    // from the folder.
    ActiveLanguage = QString::fromUtf8(GetParam());
    for (auto s = file.sections.cbegin(); s != file.sections.cend(); ++s) {
        // Misc keys have no component, so no window is built for them.
        if (s.key() == u"misc")
            continue;
        // A fresh window per section, destroyed at the end of the iteration together with its
        // labels, so no texts carry over between sections.
        QWidget window;
        // Named after the parsed section name, the name the translation must match the window by.
        window.setObjectName(s.key());
        // The placeholder shows whether anything was written: an empty FMain.Caption must leave it
        // untouched rather than blank the title.
        window.setWindowTitle(QStringLiteral("<untouched>"));
        std::map<QString, QLabel*> components;
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            // "fmain.lbcodec.caption" splits into three parts and names the component "lbcodec".
            // "fmain.caption" has two parts and addresses the window itself, so it creates no
            // label.
            const QStringList parts = k.key().split(u'.');
            // One label per component name, however many of its properties (Caption, Hint,
            // AccessibleName) the section holds.
            if (parts.size() == 3 && !components.count(parts[1])) {
                // Parented to the window, which owns and deletes it; the map only keeps non-owning
                // pointers for the checks.
                components[parts[1]] = new QLabel(QStringLiteral("<untouched>"), &window);
                components[parts[1]]->setObjectName(parts[1]);
            }
        }
        // Translates the window and all its child labels in one call, using the active language.
        ApplyActiveLanguage(&window);
        // A null LanguageTexts means the loader did not find the file in the program folder.
        ASSERT_TRUE(LanguageTexts) << "the build lays out " << GetParam();
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            const QStringList parts = k.key().split(u'.');
            // An empty caption or title must leave the placeholder. A label has no tooltip or
            // accessible text of its own, so for those the raw value, empty or not, is expected
            // either way.
            const QString expected = k->isEmpty() ? QStringLiteral("<untouched>") : *k;
            if (parts.size() == 2) {
                // Two parts: the key is "<Section>.Caption" and sets the window title.
                EXPECT_EQ(window.windowTitle(), expected) << k.key().toStdString();
            } else if (parts[2] == u"caption") {
                // Looked up in the map filled above, so every three-part key has a label here; a
                // Caption reaching a label shows as its text.
                EXPECT_EQ(components[parts[1]]->text(), expected) << k.key().toStdString();
            } else if (parts[2] == u"hint") {
                // A Hint becomes the component's tooltip.
                EXPECT_EQ(components[parts[1]]->toolTip(), *k) << k.key().toStdString();
            } else if (parts[2] == u"accessiblename") {
                // An AccessibleName is the name a screen reader announces for the component.
                EXPECT_EQ(components[parts[1]]->accessibleName(), *k) << k.key().toStdString();
            } else if (parts[2] == u"accessibledescription") {
                // An AccessibleDescription becomes the component's accessible description.
                EXPECT_EQ(components[parts[1]]->accessibleDescription(), *k) << k.key().toStdString();
            }
        }
    }
}

// Runs the window test once per shipped file, under the same parameter names as ShippedFileTest.
INSTANTIATE_TEST_SUITE_P(Shipped, TranslatedWindowTest, ::testing::ValuesIn(kLanguageFiles), testName);

// The run-time texts come out of the lookup as they were written, and the
// mail texts the user edits are there from the start.
TEST(ShippedLanguageFiles, LookupGivesTheSpanishTexts) {
    // Provides the program folder LoadLanguage reads Spanish.ini from.
    TestFolder folder;
    // Set before loading, since the lookup below uses both globals, the name and the loaded texts.
    ActiveLanguage = QStringLiteral("Spanish.ini");
    // Loaded here directly rather than through ApplyActiveLanguage, since no window is involved.
    LanguageTexts = LoadLanguage(ActiveLanguage);
    ASSERT_TRUE(LanguageTexts);
    // LookupMessage takes the built-in text and then the key. The file's text wins when present,
    // so "Sec." comes back as the Spanish "Seg.".
    EXPECT_EQ(LookupMessage(QStringLiteral("Sec."), QStringLiteral("Sec")), QStringLiteral("Seg."));
    EXPECT_EQ(LookupMessage(QStringLiteral("< Ready >"), QStringLiteral("Ready")), QStringLiteral("< Listo >"));
    // Subject has no built-in text, so an empty default is passed; a non-empty result shows the
    // Spanish file itself supplies the mail subject.
    EXPECT_FALSE(LookupMessage(QString(), QStringLiteral("Subject")).isEmpty());
    // Tell8 is present but empty, and the empty text is returned instead of the default "x". A
    // present empty entry therefore counts as a text, not as missing.
    EXPECT_EQ(LookupMessage(QStringLiteral("x"), QStringLiteral("Tell8")), QString());
    // Not a fixture test, so nothing else clears the globals; the reset happens here when every
    // assertion above passed.
    LanguageTexts.reset();
    ActiveLanguage.clear();
}

} // namespace
