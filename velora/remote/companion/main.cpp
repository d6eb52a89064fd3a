// VeloraRemote: the command-line companion of Velora's remote control.
//   VeloraRemote pair HOST[:PORT] CODE   pair once with the code Velora showed
//                                        (HOST a name or an address, an IPv6
//                                        one with a port as [ADDRESS]:PORT)
//   VeloraRemote send ACTION             run one of Velora's fifteen actions
//   VeloraRemote get RESOURCE            print SendMySettings or the image list
//   VeloraRemote actions                 list the actions
// --config FILE keeps the pairing somewhere other than VeloraRemote.ini in
// the user's configuration folder.
#include "velora/remote/remote_client.h"
#include "velora/remote/remote_identity.h"
#include "velora/remote/remote_protocol.h"
#include "velora/remote/remote_server.h"
#include "velora/remote/remote_texts.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

namespace {

int Usage() {
  QTextStream(stderr) << "Usage: VeloraRemote [--config FILE] pair HOST[:PORT] CODE\n"
                         "       VeloraRemote [--config FILE] send ACTION\n"
                         "       VeloraRemote [--config FILE] get RESOURCE\n"
                         "       VeloraRemote actions\n";
  return 2;
}

int Fail(const String& Message) {
  QTextStream(stderr) << "VeloraRemote: " << Message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  String config = DefaultPairingFile();
  if (args.size() >= 2 && args[0] == QLatin1String("--config")) {
    config = args[1];
    args = args.mid(2);
  }
  if (args.isEmpty()) return Usage();
  const String command = args[0];
  String error;

  if (command == QLatin1String("actions") && args.size() == 1) {
    QTextStream(stdout) << RemoteActionNames().join(QLatin1Char('\n')) << '\n';
    return 0;
  }
  if (command == QLatin1String("pair") && args.size() == 3) {
    TRemotePairing pairing;
    String host;
    if (!ParseRemoteHost(args[1], host, pairing.Port, error)) return Fail(error);
    QList<QHostAddress> addresses;
    if (!LocalAddressesOf(host, addresses, error)) return Fail(error);
    pairing.Host = host;
    pairing.Secret = SecretFromPairingCode(args[2]);
    if (pairing.Secret.isEmpty())
      return Fail(QStringLiteral("That is not a pairing code: it has 32 letters and digits in groups of four."));
    TVeloraRemoteClient client;
    if (!client.Connect(pairing, false, error)) return Fail(error);
    if (!SavePairing(config, pairing, error)) return Fail(error);
    QTextStream(stdout) << "Paired with Velora at " << pairing.Host << " port " << pairing.Port
                        << "; certificate SHA-256 " << pairing.CertificateSha256.toHex(':').toUpper() << '\n';
    return 0;
  }
  if ((command == QLatin1String("send") || command == QLatin1String("get")) && args.size() == 2) {
    TRemotePairing pairing;
    if (!LoadPairing(config, pairing, error)) return Fail(error);
    TVeloraRemoteClient client;
    if (!client.Connect(pairing, true, error)) return Fail(error);
    if (command == QLatin1String("send")) {
      if (!client.RunAction(args[1], error)) return Fail(error);
      return 0;
    }
    String value;
    if (!client.GetResource(args[1], value, error)) return Fail(error);
    QTextStream(stdout) << value << '\n';
    return 0;
  }
  return Usage();
}
