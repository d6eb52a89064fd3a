// Handing files to the desktop's mail program as attachments of a new
// message, through xdg-email: the mail program's compose window opens and the
// user addresses and sends the message there. The results are reported with
// the texts of the suite's mail result codes.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>

// Result codes of a send: 0 sent (handed to the mail program), 1 cancelled,
// 2 and above failures; see GetMapiErrorText.
constexpr int32_t MailSuccess = 0;
constexpr int32_t MailUserAbort = 1;
constexpr int32_t MailFailure = 2;
constexpr int32_t MailAttachmentNotFound = 11;
constexpr int32_t MailNoDefaultClient = int32_t(0x80004005u);

// The text of a result code.
String GetMapiErrorText(int32_t Code);

struct TMailRequest {
  String RecipientName;
  String RecipientAddress;
  String Subject;
  String Body;
  QStringList Files;  // full paths
};

// The files worth attaching, in order: those that exist and are not empty.
QStringList AttachableFiles(const QStringList& Files);

// The argument list for xdg-email (never a command line: nothing in a name
// or text can become an option or a command).
QStringList MailArguments(const TMailRequest& Request);

// What an exit status of xdg-email means as a result code.
int32_t MailResultFromExitCode(int ExitCode);

// Starts xdg-email (found on PATH) with the request and waits for it while
// the window goes on handling its events. The result code; 0 and 1 need no
// message, the others are shown with GetMapiErrorText.
int32_t SendFilesByMail(const TMailRequest& Request);
