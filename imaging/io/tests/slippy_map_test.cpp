// The web-map tile provider against a tile server of the test's own on the
// loopback interface (its own thread, since the provider blocks the test
// thread while it waits for tiles). Tiles are PNG files made by Qt's writer,
// each coloured by its numbers, so a pixel tells which tile was drawn.
#include "imaging/io/slippy_map.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tile_fetch.h"
#include "imaging/pixel/color_packing.h"
#include "testsupport/local_ports.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <semaphore>

namespace {

// The colour of tile (z, x, y).
TRGB TileColour(int z, int x, int y) { return MakeRGB(uint8_t(40 + x * 10), uint8_t(60 + y * 10), uint8_t(z)); }

QByteArray Png(int Width, int Height, const TRGB& c) {
  QImage image(Width, Height, QImage::Format_RGB888);
  image.fill(QColor(c.r, c.g, c.b));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray Http(const char* Status, const QByteArray& Body, const QByteArray& Extra = {}) {
  return QByteArray("HTTP/1.1 ") + Status + "\r\nContent-Type: image/png\r\nContent-Length: " +
         QByteArray::number(Body.size()) + "\r\n" + Extra + "Connection: close\r\n\r\n" + Body;
}

// Serves "/z/x/y.png" tiles (or what Answer returns for a path) from a
// thread of its own, after Delay ms, and counts what it is asked.
class TTileServer : public QThread {
 public:
  using TAnswer = std::function<QByteArray(const QByteArray& Path)>;
  explicit TTileServer(int DelayMs = 0, TAnswer Answer = {}) : fDelay(DelayMs), fAnswer(std::move(Answer)) {
    start();
    fReady.acquire();
  }
  ~TTileServer() override {
    quit();
    wait();
  }
  String Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(fPort.load()); }
  int Requests() const { return fRequests.load(); }
  int MaxOpen() const { return fMaxOpen.load(); }
  QList<QByteArray> Paths() {
    std::lock_guard<std::mutex> lock(fLock);
    return fPaths;
  }
  QByteArray UserAgent() {
    std::lock_guard<std::mutex> lock(fLock);
    return fUserAgent;
  }

  static QByteArray TileAnswer(const QByteArray& Path) {
    const QList<QByteArray> parts = Path.split('/');  // "", z, x, "y.png"
    if (parts.size() < 4 || !parts.last().endsWith(".png")) return Http("404 Not Found", "no such tile");
    const int z = parts[parts.size() - 3].toInt(), x = parts[parts.size() - 2].toInt();
    const int y = parts.last().chopped(4).toInt();
    return Http("200 OK", Png(256, 256, TileColour(z, x, y)));
  }

 protected:
  void run() override {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    fPort = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
          *request += socket->readAll();
          if (!request->contains("\r\n\r\n")) return;
          Received(socket, *request);
          request->clear();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    fReady.release();
    exec();
  }

 private:
  void Received(QTcpSocket* Socket, const QByteArray& Request) {
    const QByteArray path = Request.mid(4, Request.indexOf(' ', 4) - 4);
    {
      std::lock_guard<std::mutex> lock(fLock);
      fPaths.push_back(path);
      for (const QByteArray& line : Request.split('\n'))
        if (line.toLower().startsWith("user-agent:")) fUserAgent = line.mid(11).trimmed();
    }
    ++fRequests;
    const int open = ++fOpen;
    int seen = fMaxOpen.load();
    while (open > seen && !fMaxOpen.compare_exchange_weak(seen, open)) {
    }
    const QByteArray answer = fAnswer ? fAnswer(path) : TileAnswer(path);
    QTimer::singleShot(fDelay, Socket, [this, Socket, answer] {
      --fOpen;
      Socket->write(answer);
      Socket->disconnectFromHost();
    });
  }

  int fDelay;
  TAnswer fAnswer;
  std::binary_semaphore fReady{0};
  std::atomic<int> fPort{0};
  std::atomic<int> fRequests{0}, fOpen{0}, fMaxOpen{0};
  std::mutex fLock;
  QList<QByteArray> fPaths;
  QByteArray fUserAgent;
};

TRGB PixelAt(TIEBitmap& B, int x, int y) {
  const auto* p = static_cast<const uint8_t*>(B.Scanline(y)) + x * 3;
  return TRGB{p[0], p[1], p[2]};
}

bool Same(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A map at zoom 2 whose top-left tile (1, 1) starts at view pixel (0, 0).
void PlaceAtTileCorner(TIESlippyMap& Map) {
  Map.SetZoom(2);
  Map.SetLongitude(Map.TileXToLongitude(0, 1) + 1e-9);
  Map.SetLatitude(Map.TileYToLatitude(0, 1) - 1e-9);
  Map.SetPointPosition(TPoint(0, 0));
}

// A map at zoom 0 whose one tile fills view pixels (0, 0) to (255, 255).
void PlaceWorld(TIESlippyMap& Map) {
  Map.SetZoom(0);
  Map.SetLongitude(-180);
  Map.SetLatitude(85);
  Map.SetPointPosition(TPoint(0, 0));
}

// Renders the map over a 512 x 512 virtual area through the provider slot.
void RenderArea(TIESlippyMap& Map, TIEBitmap& Out, int Width = 512, int Height = 512) {
  TIEBitmap container(Width, Height, ie24RGB);
  Out.Allocate(Width, Height, ie24RGB);
  std::vector<int32_t> cols(static_cast<size_t>(Width)), rows(static_cast<size_t>(Height));
  for (int i = 0; i < Width; ++i) cols[size_t(i)] = i;
  for (int i = 0; i < Height; ++i) rows[size_t(i)] = i;
  Map.Render(&container, &Out, Width, Height, 0, 0, Width - 1, Height - 1, cols.data(), rows.data(), 255, ielNormal,
             1.0);
}

}  // namespace

// ---- Coordinates ----

TEST(SlippyMap, SettersClampAndZoomLimits) {
  TIESlippyMap map(QStringLiteral("http://127.0.0.1"), QString());
  map.SetLatitude(89);
  EXPECT_EQ(map.Latitude(), 85);
  map.SetLongitude(-200);
  EXPECT_EQ(map.Longitude(), -180);
  map.SetMinZoom(3);
  map.SetZoom(2);
  EXPECT_EQ(map.Zoom(), 14);
  map.SetMaxZoom(18);
  map.SetZoom(19);
  EXPECT_EQ(map.Zoom(), 14);
  map.SetZoom(18);
  EXPECT_EQ(map.Zoom(), 18);
  for (int maxZoom : {0, 1}) {
    map.SetMaxZoom(maxZoom);
    map.SetZoom(25);
    EXPECT_EQ(map.Zoom(), 25) << maxZoom;
  }
  // Tile numbers past zoom 30 no longer fit: such a zoom is not taken.
  map.SetZoom(40);
  EXPECT_EQ(map.Zoom(), 25);
}

TEST(SlippyMap, WebMercatorArithmetic) {
  TIESlippyMap map(QStringLiteral("http://127.0.0.1"), QString());
  map.SetZoom(0);
  EXPECT_EQ(map.LongitudeToTileX(-180), 0);
  EXPECT_EQ(map.LongitudeToTilePixelX(0), 128);
  EXPECT_EQ(map.LatitudeToTileY(0), 0);
  EXPECT_EQ(map.LatitudeToTilePixelY(0), 128);
  map.SetZoom(2);
  struct {
    int32_t in, out;
  } wraps[] = {{-1, 3}, {-4, 0}, {5, 1}, {2, 2}};
  for (const auto& w : wraps) EXPECT_EQ(map.WrapTileColumn(w.in), w.out) << w.in;
  map.SetZoom(14);
  EXPECT_EQ(map.LongitudeToTileX(-74.00844298675537), 4823);
  EXPECT_NEAR(map.TileXToLongitude(0, 8192), 0.0, 1e-12);
  EXPECT_NEAR(map.TileYToLatitude(0, 8192), 0.0, 1e-12);
}

TEST(SlippyMap, ViewCentreRoundTrips) {
  TIESlippyMap map(QStringLiteral("http://127.0.0.1"), QString());
  for (const TPoint centre : {TPoint(400, 300), TPoint(0, 0), TPoint(257, 1023)}) {
    map.SetPointPosition(centre);
    EXPECT_EQ(map.LongitudeToBmpX(map.Longitude()), centre.X);
    EXPECT_EQ(map.LatitudeToBmpY(map.Latitude()), centre.Y);
    EXPECT_NEAR(map.BmpXToLongitude(centre.X), map.Longitude(), 360.0 / (256 << 14));
    EXPECT_NEAR(map.BmpYToLatitude(centre.Y), map.Latitude(), 360.0 / (256 << 14));
  }
}

// ---- Addresses ----

TEST(SlippyMap, TemplateExpansion) {
  struct {
    const char* templ;
    const char* key;
    std::vector<const char*> urls;  // successive TileURL(3, 5) at zoom 14
  } cases[] = {
      {"http://[abc].tiles.example", "",
       {"http://a.tiles.example/14/3/5.png", "http://b.tiles.example/14/3/5.png", "http://c.tiles.example/14/3/5.png",
        "http://a.tiles.example/14/3/5.png"}},
      {"https://tiles.example/base", "", {"https://tiles.example/base/14/3/5.png"}},
      {"https://tiles.example/x$1?style=2", "", {"https://tiles.example/x/14/3/5.png?style=2"}},
      {"https://tiles.example/$0/$0", "KEY", {"https://tiles.example/KEY/$0/14/3/5.png"}},
      // A key is text, not address syntax.
      {"https://tiles.example/$0", "a/../b?c#d", {"https://tiles.example/a%2F..%2Fb%3Fc%23d/14/3/5.png"}},
  };
  for (const auto& c : cases) {
    TIESlippyMap map(QString::fromLatin1(c.templ), QString());
    map.SetUserKey(QString::fromLatin1(c.key));
    for (const char* url : c.urls) EXPECT_EQ(map.TileURL(3, 5), QString::fromLatin1(url)) << c.templ;
  }
  EXPECT_EQ(TIESlippyMap(QStringLiteral("http://[abc].t.example"), QString()).SubdomainCount(), 3);
  EXPECT_EQ(TIESlippyMap(QStringLiteral("http://t.example"), QString()).SubdomainCount(), 1);
  EXPECT_EQ(TIESlippyMap(QStringLiteral("http://[].t.example"), QString()).SubdomainCount(), 1);
}

TEST(SlippyMap, ProviderTemplates) {
  EXPECT_TRUE(TIESlippyMap::ProviderURL(iesmpOSM_Mapnik).startsWith(QStringLiteral("http://[abc].")));
  EXPECT_TRUE(TIESlippyMap::ProviderURL(iesmpOpenCycleMap).endsWith(QStringLiteral("/cycle")));
  EXPECT_TRUE(TIESlippyMap::ProviderURL(iesmpCloudMadeNoNamesStyle).endsWith(QStringLiteral("/$0/3/256")));
  EXPECT_TRUE(TIESlippyMap::ProviderURL(iesmpOPNVKarte).startsWith(QStringLiteral("https://[abc].")));
  EXPECT_TRUE(TIESlippyMap::ProviderURL(iesmpDorvessasTerrain).startsWith(QStringLiteral("http://")));
  EXPECT_FALSE(TIESlippyMap::ProviderURL(iesmpDorvessasTerrain).contains(QLatin1Char('[')));
  const String old = TIESlippyMap::ProviderHost(iesmpOpenTopoMap);
  TIESlippyMap::SetProviderHost(iesmpOpenTopoMap, QStringLiteral("topo.example"));
  TIESlippyMap map(iesmpOpenTopoMap, QString());
  EXPECT_EQ(map.ProviderURLTemplate(), QStringLiteral("https://[abc].topo.example"));
  TIESlippyMap::SetProviderHost(iesmpOpenTopoMap, old);
}

TEST(SlippyMap, CacheFileNamesStayInTheFolder) {
  QTemporaryDir dir;
  const String folder = dir.filePath(QStringLiteral("a/b"));
  TIESlippyMap map(QStringLiteral("http://[abc].tiles.example/../x?k=1"), folder);
  const String name = map.TileCacheFileName(4823, 6160);
  EXPECT_TRUE(QFileInfo(folder).isDir());  // made with its parents
  EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("http___[abc].tiles.example_.._x_k=1_14_4823_6160.png"));
}

// ---- Loading tiles ----

TEST(SlippyMap, RendersDownloadedTiles) {
  TTileServer server;
  TIESlippyMap map(server.Base() + QStringLiteral("/tiles"), QString());
  PlaceAtTileCorner(map);
  int begun = 0, finished = 0;
  map.OnBeginWork = [&](TObject*) { ++begun; };
  map.OnFinishWork = [&](TObject*) { ++finished; };
  TIEBitmap out;
  RenderArea(map, out);
  // The grid covers 512 x 512 from (0, 0): tiles (1..2, 1..2).
  EXPECT_TRUE(Same(PixelAt(out, 0, 0), TileColour(2, 1, 1)));
  EXPECT_TRUE(Same(PixelAt(out, 300, 10), TileColour(2, 2, 1)));
  EXPECT_TRUE(Same(PixelAt(out, 10, 300), TileColour(2, 1, 2)));
  EXPECT_TRUE(Same(PixelAt(out, 511, 511), TileColour(2, 2, 2)));
  EXPECT_EQ(server.Requests(), 4);
  EXPECT_TRUE(server.Paths().contains("/tiles/2/2/1.png"));
  EXPECT_TRUE(server.UserAgent().startsWith("VazuzAd/"));
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(map.LastError().isEmpty());

  // A second render is served from the memory cache; segments too.
  RenderArea(map, out);
  TIEBitmap container(512, 512, ie24RGB);
  const auto* row = static_cast<const uint8_t*>(map.GetSegment(&container, 260, 250, 10));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(Same(TRGB{row[0], row[1], row[2]}, TileColour(2, 1, 2)));
  EXPECT_TRUE(Same(TRGB{row[27], row[28], row[29]}, TileColour(2, 2, 2)));
  EXPECT_EQ(server.Requests(), 4);
}

TEST(SlippyMap, ColumnsWrapAndRowsOutsideTheWorldAreMissing) {
  TTileServer server;
  TIESlippyMap map(server.Base(), QString());
  map.SetZoom(1);
  // Tile (0, 0) at view (256, 256): the grid starts at tile (-1, -1).
  map.SetLongitude(map.TileXToLongitude(0, 0) + 1e-9);
  map.SetLatitude(map.TileYToLatitude(0, 0) - 1e-9);
  map.SetPointPosition(TPoint(256, 256));
  TIEBitmap out;
  RenderArea(map, out);
  const TRGB missing = MakeRGB(203, 233, 255);
  EXPECT_TRUE(Same(PixelAt(out, 10, 10), missing));             // row -1
  EXPECT_TRUE(Same(PixelAt(out, 10, 300), TileColour(1, 1, 0)));  // column -1 wraps to 1
  EXPECT_TRUE(Same(PixelAt(out, 300, 300), TileColour(1, 0, 0)));
  EXPECT_EQ(server.Requests(), 2);
  EXPECT_TRUE(map.LastError().contains(QStringLiteral("outside the world")));
}

TEST(SlippyMap, FailedTilesAreMissingWithAReason) {
  const QByteArray good = Png(256, 256, MakeRGB(1, 2, 3));
  struct {
    const char* name;
    QByteArray answer;
    const char* reason;
  } cases[] = {
      {"http error", Http("404 Not Found", "gone"), "HTTP status 404"},
      {"not an image", Http("200 OK", QByteArray(300, 'x')), "could not be decoded"},
      {"wrong size", Http("200 OK", Png(16, 16, MakeRGB(1, 2, 3))), "16 x 16 pixels instead of 256 x 256"},
      {"truncated", Http("200 OK", good.left(good.size() / 2)), "could not be decoded"},
      {"redirect elsewhere", Http("302 Found", "", "Location: http://localhost:9/0/0/0.png\r\n"),
       "redirected to another host (localhost)"},
      {"empty body", Http("200 OK", ""), "no data"},
  };
  for (const auto& c : cases) {
    TTileServer server(0, [&](const QByteArray&) { return c.answer; });
    TIESlippyMap map(server.Base(), QString());
    PlaceWorld(map);
    TIEBitmap out;
    RenderArea(map, out, 256, 256);
    EXPECT_TRUE(Same(PixelAt(out, 100, 100), MakeRGB(203, 233, 255))) << c.name;
    EXPECT_TRUE(map.LastError().contains(QString::fromLatin1(c.reason))) << c.name << ": " << map.LastError().toStdString();
    EXPECT_EQ(server.Requests(), 1) << c.name;
  }
}

TEST(SlippyMap, NoServerIsAReadableFailure) {
  TIESlippyMap map(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLocalPort()), QString());
  PlaceWorld(map);
  TIEBitmap out;
  RenderArea(map, out, 256, 256);
  EXPECT_TRUE(Same(PixelAt(out, 0, 0), MakeRGB(203, 233, 255)));
  EXPECT_EQ(map.LastError(), QStringLiteral("Tile download from 127.0.0.1 failed: connection refused"));
}

TEST(SlippyMap, SubstitutionCannotChangeTheHost) {
  TTileServer server;
  struct {
    String templ;
    String key;
    const char* reason;
  } cases[] = {
      {QStringLiteral("http://$0.tiles.example"), QStringLiteral("127.0.0.1"), "leaves the template's host"},
      {server.Base() + QStringLiteral("$0"), QStringLiteral("@evil.example"), "not a valid"},
      {QStringLiteral("file:///tmp/tiles"), QString(), "not a valid http"},
  };
  for (const auto& c : cases) {
    TIESlippyMap map(c.templ, QString());
    map.SetUserKey(c.key);
    PlaceWorld(map);
    TIEBitmap out;
    RenderArea(map, out, 256, 256);
    EXPECT_TRUE(map.LastError().contains(QString::fromLatin1(c.reason))) << map.LastError().toStdString();
    EXPECT_TRUE(Same(PixelAt(out, 5, 5), MakeRGB(203, 233, 255)));
  }
  EXPECT_EQ(server.Requests(), 0);
}

TEST(SlippyMap, ThreadBudgetLimitsOpenRequests) {
  struct {
    int maxThreads;
    int allowed;
  } cases[] = {{0, 1}, {2, 2}};
  for (const auto& c : cases) {
    TTileServer server(60);
    TIESlippyMap map(server.Base(), QString());
    map.SetMaxThreads(c.maxThreads);
    PlaceAtTileCorner(map);
    TIEBitmap out;
    RenderArea(map, out);
    EXPECT_EQ(server.Requests(), 4);
    EXPECT_EQ(server.MaxOpen(), c.allowed) << c.maxThreads;
  }
}

TEST(SlippyMap, DiskCacheIsReadInsteadOfTheNetwork) {
  QTemporaryDir dir;
  TTileServer server;
  const String templ = server.Base() + QStringLiteral("/osm");
  {
    TIESlippyMap map(templ, dir.path());
    PlaceAtTileCorner(map);
    TIEBitmap out;
    RenderArea(map, out);
  }
  EXPECT_EQ(server.Requests(), 4);
  TIESlippyMap probe(templ, dir.path());
  probe.SetZoom(2);
  const String file = probe.TileCacheFileName(2, 2);
  ASSERT_TRUE(QFileInfo(file).isFile());
  QImage saved(file);
  ASSERT_EQ(saved.width(), 256);
  EXPECT_EQ(saved.pixelColor(9, 9), QColor(TileColour(2, 2, 2).r, TileColour(2, 2, 2).g, TileColour(2, 2, 2).b));
  const auto stamp = QFileInfo(file).lastModified();
  // No temporary file is left beside the tiles.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);

  TIESlippyMap again(templ, dir.path());
  PlaceAtTileCorner(again);
  TIEBitmap out;
  RenderArea(again, out);
  EXPECT_EQ(server.Requests(), 4);
  EXPECT_TRUE(Same(PixelAt(out, 300, 300), TileColour(2, 2, 2)));
  EXPECT_EQ(QFileInfo(file).lastModified(), stamp);  // read, not saved again
}

TEST(SlippyMap, DrawToCopiesTilesAlsoFromTheCache) {
  TTileServer server;
  TIESlippyMap map(server.Base(), QString());
  PlaceAtTileCorner(map);
  for (int round = 0; round < 2; ++round) {
    TIEBitmap dest(300, 300, ie24RGB, 0.0);
    map.DrawTo(&dest);
    EXPECT_TRUE(Same(PixelAt(dest, 10, 10), TileColour(2, 1, 1))) << round;
    EXPECT_TRUE(Same(PixelAt(dest, 290, 290), TileColour(2, 2, 2))) << round;
  }
  EXPECT_EQ(server.Requests(), 4);
}

TEST(SlippyMap, MemoryCacheStaysBounded) {
  TTileServer server;
  TIESlippyMap map(server.Base(), QString());
  map.SetMemoryCacheSize(3);
  map.SetZoom(3);
  TIEBitmap out;
  for (int step = 0; step < 6; ++step) {
    map.SetLongitude(map.TileXToLongitude(0, step) + 1e-9);
    map.SetLatitude(map.TileYToLatitude(0, 2) - 1e-9);
    RenderArea(map, out);  // four tiles a request, more than the cache holds
    EXPECT_LE(map.MemoryCacheCount(), 4) << step;
  }
  map.SetMemoryCacheSize(8);
  for (int step = 0; step < 6; ++step) {
    map.SetLongitude(map.TileXToLongitude(0, step) + 1e-9);
    RenderArea(map, out);
    EXPECT_LE(map.MemoryCacheCount(), 8) << step;
  }
}

TEST(SlippyMap, VirtualContainerDrawsTheMap) {
  TTileServer server;
  auto provider = std::make_unique<TIESlippyMap>(server.Base(), QString());
  PlaceAtTileCorner(*provider);
  TIEBitmap view;
  view.SetVirtualBitmapProvider(std::move(provider));
  ASSERT_TRUE(view.Allocate(512, 300, ie24RGB));
  // A row of the view is a segment of the map.
  const auto* row = static_cast<const uint8_t*>(view.Scanline(260));
  ASSERT_NE(row, nullptr);
  const TRGB left{row[0], row[1], row[2]};
  const TRGB right{row[400 * 3], row[400 * 3 + 1], row[400 * 3 + 2]};
  EXPECT_TRUE(Same(left, TileColour(2, 1, 2)));
  EXPECT_TRUE(Same(right, TileColour(2, 2, 2)));
  EXPECT_EQ(server.Requests(), 4);
}

// An HTTPS tile server whose certificate no one vouches for.
class TSelfSignedServer : public QThread {
 public:
  TSelfSignedServer(const QSslCertificate& Cert, const QSslKey& Key) : fCert(Cert), fKey(Key) {
    start();
    fReady.acquire();
  }
  ~TSelfSignedServer() override {
    quit();
    wait();
  }
  int Port() const { return fPort.load(); }
  int Requests() const { return fRequests.load(); }

 protected:
  void run() override {
    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(fCert);
    config.setPrivateKey(fKey);
    server.setSslConfiguration(config);
    server.listen(QHostAddress::LocalHost);
    fPort = server.serverPort();
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          ++fRequests;
          socket->write(TTileServer::TileAnswer("/0/0/0.png"));
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    fReady.release();
    exec();
  }

 private:
  QSslCertificate fCert;
  QSslKey fKey;
  std::binary_semaphore fReady{0};
  std::atomic<int> fPort{0}, fRequests{0};
};

TEST(SlippyMap, UntrustedCertificatesAreRefused) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  const String openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
  if (openssl.isEmpty()) GTEST_SKIP() << "openssl is not installed";
  QTemporaryDir dir;
  const String key = dir.filePath(QStringLiteral("key.pem")), cert = dir.filePath(QStringLiteral("cert.pem"));
  QProcess make;
  make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
  ASSERT_TRUE(make.waitForFinished(60000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  QFile certFile(cert), keyFile(key);
  ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
  TSelfSignedServer server(QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa));

  std::vector<uint8_t> bytes;
  String error;
  EXPECT_FALSE(IEFetchTile(QStringLiteral("https://127.0.0.1:%1/0/0/0.png").arg(server.Port()), bytes, error));
  EXPECT_EQ(error, QStringLiteral("Tile download from 127.0.0.1 failed: the server's certificate was not accepted"));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(server.Requests(), 0);

  TIESlippyMap map(QStringLiteral("https://127.0.0.1:%1").arg(server.Port()), QString());
  PlaceWorld(map);
  TIEBitmap out;
  RenderArea(map, out, 256, 256);
  EXPECT_TRUE(Same(PixelAt(out, 3, 3), MakeRGB(203, 233, 255)));
  EXPECT_TRUE(map.LastError().contains(QStringLiteral("certificate")));
}

TEST(SlippyMap, RedirectsWithinTheHostAreFollowed) {
  std::atomic<int> port{0};
  TTileServer server(0, [&](const QByteArray& Path) {
    if (Path.startsWith("/old/"))
      return Http("301 Moved Permanently", "",
                  "Location: http://127.0.0.1:" + QByteArray::number(port.load()) + Path.mid(4) + "\r\n");
    return TTileServer::TileAnswer(Path);
  });
  port = server.Base().section(QLatin1Char(':'), -1).toInt();
  TIESlippyMap map(server.Base() + QStringLiteral("/old"), QString());
  PlaceWorld(map);
  TIEBitmap out;
  RenderArea(map, out, 256, 256);
  EXPECT_TRUE(Same(PixelAt(out, 7, 7), TileColour(0, 0, 0))) << map.LastError().toStdString();
  EXPECT_EQ(server.Paths(), (QList<QByteArray>{"/old/0/0/0.png", "/0/0/0.png"}));
}
