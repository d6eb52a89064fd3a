#include "platform/os/print_screen_keys.h"

#include <QGuiApplication>
#include <QTimer>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kPrintKeysym = 0xff61;    // XK_Print
constexpr uint32_t kNumLockKeysym = 0xff7f;  // XK_Num_Lock

template <class T>
struct TFreeReply {
  void operator()(T* Reply) const { std::free(Reply); }
};
template <class T>
using TReply = std::unique_ptr<T, TFreeReply<T>>;

// Ctrl and Alt of each combination.
constexpr uint16_t kModifiers[TPrintScreenKeys::kCount] = {
    0, XCB_MOD_MASK_1, XCB_MOD_MASK_CONTROL, uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)};

// The first key code that gives Keysym in the keyboard's map; 0 when none.
uint8_t KeycodeOf(xcb_connection_t* C, uint32_t Keysym) {
  const xcb_setup_t* setup = xcb_get_setup(C);
  const uint8_t first = setup->min_keycode, last = setup->max_keycode;
  TReply<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(C, xcb_get_keyboard_mapping(C, first, uint8_t(last - first + 1)), nullptr));
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int count = xcb_get_keyboard_mapping_keysyms_length(map.get());
  const int per = map->keysyms_per_keycode;
  if (per <= 0) return 0;
  for (int i = 0; i < count; ++i)
    if (syms[i] == Keysym) return uint8_t(first + i / per);
  return 0;
}

// The modifier bit Num Lock sets; Mod2 on most keyboards.
uint16_t NumLockMask(xcb_connection_t* C) {
  const uint8_t numLock = KeycodeOf(C, kNumLockKeysym);
  TReply<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(C, xcb_get_modifier_mapping(C), nullptr));
  if (!map || numLock == 0) return XCB_MOD_MASK_2;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int per = map->keycodes_per_modifier;
  for (int mod = 0; mod < 8; ++mod)
    for (int k = 0; k < per; ++k)
      if (codes[mod * per + k] == numLock) return uint16_t(1u << mod);
  return XCB_MOD_MASK_2;
}

}  // namespace

TPrintScreenKeys::TPrintScreenKeys(QObject* Parent) : QObject(Parent) {}

TPrintScreenKeys::~TPrintScreenKeys() { Unregister(); }

int32_t TPrintScreenKeys::Register() {
  Unregister();
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) {
    fUnavailable = QGuiApplication::platformName() == u"wayland"
                       ? QStringLiteral("Wayland gives no program the Print Screen keys")
                       : QStringLiteral("the Print Screen keys need an X11 display");
    return 0;
  }
  fConnection = x11->connection();
  fUnavailable.clear();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data;
  fRoot = screen ? screen->root : 0;
  fKeycode = KeycodeOf(fConnection, kPrintKeysym);
  if (fRoot == 0 || fKeycode == 0) {
    fUnavailable = QStringLiteral("the keyboard has no Print Screen key");
    fConnection = nullptr;
    return 0;
  }
  fNumLock = NumLockMask(fConnection);
  const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, fNumLock, uint16_t(XCB_MOD_MASK_LOCK | fNumLock)};
  int32_t held = 0;
  for (int32_t i = 0; i < kCount; ++i) {
    bool all = true;
    for (const uint16_t v : variants) {
      const xcb_void_cookie_t c = xcb_grab_key_checked(fConnection, 1, fRoot, uint16_t(kModifiers[i] | v), fKeycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* e = xcb_request_check(fConnection, c)) {
        // Another program has it (BadAccess): that combination is theirs.
        std::free(e);
        all = false;
      }
    }
    if (!all) {
      for (const uint16_t v : variants) xcb_ungrab_key(fConnection, fKeycode, fRoot, uint16_t(kModifiers[i] | v));
    }
    fHeld[size_t(i)] = all;
    held += all ? 1 : 0;
  }
  xcb_flush(fConnection);
  if (held > 0 && !fFiltering) {
    qApp->installNativeEventFilter(this);
    fFiltering = true;
  }
  return held;
}

void TPrintScreenKeys::Unregister() {
  if (fFiltering) {
    if (qApp) qApp->removeNativeEventFilter(this);
    fFiltering = false;
  }
  if (fConnection) {
    const uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, fNumLock, uint16_t(XCB_MOD_MASK_LOCK | fNumLock)};
    for (int32_t i = 0; i < kCount; ++i)
      if (fHeld[size_t(i)])
        for (const uint16_t v : variants) xcb_ungrab_key(fConnection, fKeycode, fRoot, uint16_t(kModifiers[i] | v));
    xcb_flush(fConnection);
  }
  fHeld.fill(false);
}

bool TPrintScreenKeys::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) {
  if (EventType != "xcb_generic_event_t" || !Message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(Message);
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  const auto* key = static_cast<const xcb_key_press_event_t*>(Message);
  if (key->detail != fKeycode || key->root != fRoot) return false;
  const uint16_t mods = key->state & uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  for (int32_t i = 0; i < kCount; ++i) {
    if (mods != kModifiers[i] || !fHeld[size_t(i)]) continue;
    // The command may open windows and loops of its own: not in here.
    QTimer::singleShot(0, this, [this, i] {
      if (OnPressed) OnPressed(i);
    });
    return true;
  }
  return false;
}
