// Encrypt and decrypt commands.
#include "imaging/processing/exchange/pixel_encryption.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

// Holds a key and wipes it when it goes.
struct TKeyHolder {
  TIEPasskey Key{};
  ~TKeyHolder() { IEWipeBytes(Key.data(), Key.size()); }
};

}  // namespace

void TVazuzAdProc::RunEncryption(const TIEPasskey& Key, TIEEncryptionAlgorithm Algorithm, bool Encipher) {
  if (!PrepareBitmap(TIEPixelFormats(), true)) return;
  if (fAutoUndo)
    SaveUndo(IEGetGlobalSettings()->GetLanguageWord(Encipher ? IEMsg_Encrypt : IEMsg_Decrypt), ieuImage, true,
             Encipher ? kOpEncrypt : kOpDecrypt);
  SetProgressTask(ietProcessing);
  auto work = [&](TIEBitmap* b) {
    if (Algorithm == ieeaTEA)
      (Encipher ? EncryptBitmapTEA : DecryptBitmapTEA)(b, Key, OnProgress, this);
    else if (Algorithm == ieeaTEA2)
      (Encipher ? EncryptBitmap : DecryptBitmap)(b, Key, OnProgress, this);
  };
  work(fIEBitmap);
  if (fIEBitmap->HasAlphaChannel(false)) {
    TIEBitmap* alpha = fIEBitmap->AlphaChannel();
    work(alpha);
    alpha->SyncFull();
  }
  Update();
  DoFinishWork();
}

void TVazuzAdProc::Encrypt(const std::vector<uint8_t>& Passkey, TIEEncryptionAlgorithm Algorithm) {
  TKeyHolder k;
  k.Key = PasskeyFromBytes(Passkey.data(), Passkey.size());
  RunEncryption(k.Key, Algorithm, true);
}

void TVazuzAdProc::Encrypt(const AnsiString& Passkey, TIEEncryptionAlgorithm Algorithm) {
  TKeyHolder k;
  k.Key = PasskeyFromText(Passkey);
  RunEncryption(k.Key, Algorithm, true);
}

void TVazuzAdProc::Decrypt(const std::vector<uint8_t>& Passkey, TIEEncryptionAlgorithm Algorithm) {
  TKeyHolder k;
  k.Key = PasskeyFromBytes(Passkey.data(), Passkey.size());
  RunEncryption(k.Key, Algorithm, false);
}

void TVazuzAdProc::Decrypt(const AnsiString& Passkey, TIEEncryptionAlgorithm Algorithm) {
  TKeyHolder k;
  k.Key = PasskeyFromText(Passkey);
  RunEncryption(k.Key, Algorithm, false);
}
