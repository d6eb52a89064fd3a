// What the remote control needs from Velora's main window. The window
// implements it; the server calls every member on the GUI thread, each
// action through a queued call, never from inside a socket's read.
#pragma once

#include "velora/remote/remote_texts.h"

class TVeloraRemoteHost {
 public:
  virtual ~TVeloraRemoteHost() = default;

  // The fifteen actions. Each must do exactly what the window's own action
  // does when the user triggers it, with the same enabled checks.
  virtual void StartShow() = 0;       // StartShowAction: start the show
  virtual void StopShow() = 0;        // StopShowAction: stop the show
  virtual void PreviousImage() = 0;   // ChangePreviousImage: one image back
  virtual void NextImage() = 0;       // ChangeNextImage: one image on
  virtual void MarkImage() = 0;       // MarkImage: add the shown image to the custom show
  virtual void RotateCW() = 0;        // RotateCW2: turn the slide clockwise
  virtual void RotateCCW() = 0;       // RotateCCW2: turn it counter-clockwise
  virtual void RotateZero() = 0;      // RotateZero: back to the original turn
  virtual void FullScreenView() = 0;  // FullScreenView: the full-screen view
  virtual void NormalView() = 0;      // NormalView: the normal view
  virtual void Auto2() = 0;           // Auto2: toggle "Auto Change Image", then apply the timer rule
  virtual void TurnChangeSet2() = 0;     // Turn: scan order, "Non Stop" and the jump items enabled
  virtual void RandomChangeSet2() = 0;   // Random: "Non Stop" checked and disabled, jump items disabled
  virtual void ShuffleChangeSet2() = 0;  // Shuffle: scan order shuffled anew
  virtual void ReverseChangeSet2() = 0;  // Reverse: scan order reversed

  // The six check marks "SendMySettings" reports.
  virtual TVeloraRemoteFlags RemoteShowFlags() const = 0;
  // The shown and prepared images and the overlay. Unless WithPathsAndGps,
  // the overlay text must be expanded with the folder, path and GPS tokens
  // left empty (the server also cuts any folder that slips through).
  virtual TVeloraRemoteImages RemoteImages(bool WithPathsAndGps) const = 0;

  // New texts for ClientStatusLabel and ServerStatusLabel.
  virtual void RemoteStatusChanged(const String& ClientStatus, const String& ServerStatus) = 0;
  // A secret was just made: show this code to the user once, to type into
  // the companion (RemotePairingText, with where Velora listens). It is
  // never shown again.
  virtual void ShowRemotePairingCode(const String& Code) = 0;
  // The remote control listens, but not on every address it should (each
  // named with its port and why, in Message): tell the user.
  virtual void RemoteListenProblem(const String& Message) = 0;
  // The remote control could not start (or stopped): tell the user why and
  // uncheck "Active".
  virtual void RemoteFailed(const String& Message) = 0;
};
