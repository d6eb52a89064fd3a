// The fifteen actions a paired peer may run and the two text resources it
// may read, with the texts Velora publishes in them.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QStringList>

#include <cstdint>
#include <optional>

enum class TVeloraRemoteAction {
  StartShow,
  StopShow,
  PreviousImage,
  NextImage,
  MarkImage,
  RotateCW,
  RotateCCW,
  RotateZero,
  FullScreenView,
  NormalView,
  Auto2,
  TurnChangeSet2,
  RandomChangeSet2,
  ShuffleChangeSet2,
  ReverseChangeSet2,
};

// The remote names, in the order the profile publishes them.
const QStringList& RemoteActionNames();
// The allow-list: only these names run anything; every other is nullopt.
std::optional<TVeloraRemoteAction> RemoteActionByName(const QString& Name);

inline const String RemoteSettingsResource = QStringLiteral("SendMySettings");
inline const String RemoteImageListResource = QStringLiteral("CurrentPrevNextImageListOkToSent");

// The six flags of "SendMySettings", in their order.
struct TVeloraRemoteFlags {
  bool AutoChange = false;
  bool Turn = false;
  bool Random = false;
  bool Shuffle = false;
  bool Reverse = false;
  bool FullScreen = false;
};

// What "CurrentPrevNextImageListOkToSent" tells: the shown image, the one
// prepared next (or, after a step back, the previous one) and the overlay.
struct TVeloraRemoteImages {
  String ShownImage;   // a path or a bare name; only the name is sent
  String LoadedImage;  // likewise
  bool LoadNextImageOk = true;
  bool OverlayOn = false;    // the overlay's "Enable" switch
  bool MaskEmpty = true;     // the overlay's mask text is empty
  String OverlayText;        // the overlay as last drawn
};

// Joins lines with ":" the way Velora's resources do: a line with a
// character from code 1 to the space, a double quote or a colon is quoted
// with inner quotes doubled; an empty line stays empty, and a list whose
// only line is empty gives "".
String JoinRemoteLines(const QStringList& Lines);

String RemoteSettingsText(const TVeloraRemoteFlags& Flags);

// Folders never reach the peer for the two image names. Unless
// WithPathsAndGps, any absolute path inside the overlay text is cut to its
// file name too (the host leaves the GPS tokens out of that text).
String RemoteImageListText(const TVeloraRemoteImages& Images, bool WithPathsAndGps);

// Every absolute path in Text ("/a/b/c.jpg") replaced by its last name.
String StripFolders(const String& Text);

// The pairing box: the code, the addresses and port Velora listens on, and
// the companion's command with the address another device most likely
// reaches (a port other than the usual one goes with it).
String RemotePairingText(const String& Code, const QStringList& Listening, uint16_t Port, bool UsualPort);
// HOST or HOST:PORT as the companion takes it ("[::1]:PORT" for IPv6).
String RemoteHostArgument(const String& Address, uint16_t Port, bool UsualPort);
// The warning when some addresses could not be listened on (Problems:
// "address port N: why" each) while Listening still work.
String RemoteListenProblemText(const QStringList& Problems, const QStringList& Listening, uint16_t Port);

// The two status labels of the "Remote Mode" tab.
String RemoteClientStatus(bool Active);
String RemoteServerStatus(bool Active, const String& LongTime);
