#pragma once
// Handing a picture of the sitting to the e-mail companion or to the browser
// application: from the checkout window ('emai' and the e-mail road of a
// check-out) and from the print request's e-mail packages. The e-mail
// companion is told the customer ID and the picture's POSIX path
// ("vorlEmailerNotification"); the browser application is opened at the
// helper dictionary's address filled with the customer ID. In the template
// modes (5 and 6) the picture can be the composed page as the drop view
// shows it, written as "CK_" + the image's name into "Vorl Email Folder" of
// the miscellaneous folder. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

// What the hand-offs need of the layers above the print request: the
// drop view's drawing offscreen of the preview window's page (not owned; null
// when there is none), and the browser page of the customer of the image the
// preview window shows. The application gives them at start-up.
struct EmailHandOffServices {
    GWorldPtr (*composedPage)() { nullptr };
    void (*customerWebPage)() { nullptr };
};
void setEmailHandOffServices(const EmailHandOffServices& services);
const EmailHandOffServices& getEmailHandOffServices();

inline constexpr const char* kEmailFolderName = "Vorl Email Folder";
inline constexpr const char* kNoImageMessage = "No Image!";
inline constexpr const char* kMarkGroupImageMessage = "Please mark the first image of the group photo(s)";
inline constexpr const char* kComposedFileNotSavedMessage = "An error occured saving the composed file\xC9";

// The customer ID a file name carries: the part before the first "_", else
// the part before the first ".", else the whole name ("A1B2C3" for
// "A1B2C3_0001.jpg").
CStr255_AC getRandomFileBaseNameForGroup(const CStr255_AC& name);

// Images are named by group (the start-sitting base-name option 8, a new
// hexadecimal ID per customer): the first marked image names the group.
bool isGroupNaming();

// Writes the composed page of the preview window for `image` as a 72-dpi JPEG
// "CK_" + the image's name in the e-mail folder (through "tmpFile.jpg", made
// unique, then renamed) and answers its file. When the rename fails the
// operator is told and the temporary file is answered; without a page, an empty
// file record.
FSSpec saveCKedVersion(FSSpec image);

// Hands the preview window's current image (the first marked image when
// images are named by group) to the e-mail companion. The argument is not used.
void jumpToEmailApp(bool fromPrint);
// Hands image `imageNumber` to the e-mail companion or opens the browser
// application with its customer ID, as the helper dictionary's
// "browserToUse" says (1 the browser, 2 the companion, 0 none).
void jumpToEmailApplication(short imageNumber);
// The same for the print request's e-mail packages, with the general browser
// address; a customer-order sitting with marked images opens the browser with
// the first marked image's ID.
void jumpToEmailApplicationGeneral(short imageNumber);
