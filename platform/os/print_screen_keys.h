// The four system-wide Print Screen keys: Print alone, with Alt, with Ctrl
// and with Ctrl+Alt. On X11 each is a key grab on the root window, taken with
// and without Caps Lock and Num Lock so that the keys work whatever those
// locks say; a combination another program already holds is left to it and
// counts as absent. Elsewhere (Wayland, no display) there are none, and
// Unavailable() says why.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <array>
#include <functional>

class TPrintScreenKeys : public QObject, public QAbstractNativeEventFilter {
  // No signals of its own: the key reaches OnPressed.
 public:
  // The combinations by index.
  enum : int32_t { kPrint = 0, kAltPrint = 1, kCtrlPrint = 2, kCtrlAltPrint = 3, kCount = 4 };

  explicit TPrintScreenKeys(QObject* Parent = nullptr);
  // Gives every grab back.
  ~TPrintScreenKeys() override;

  // Takes what can be taken; answers how many combinations are held.
  int32_t Register();
  void Unregister();
  bool Held(int32_t Index) const { return Index >= 0 && Index < kCount && fHeld[size_t(Index)]; }
  // Why no key can be held here; empty on X11.
  const String& Unavailable() const { return fUnavailable; }

  // A held combination was pressed. Raised from the event loop, never from
  // inside the native event filter.
  std::function<void(int32_t Index)> OnPressed;

  bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

 private:
  struct xcb_connection_t* fConnection = nullptr;
  uint32_t fRoot = 0;
  uint8_t fKeycode = 0;
  uint16_t fNumLock = 0;
  std::array<bool, kCount> fHeld{};
  String fUnavailable;
  bool fFiltering = false;
};
