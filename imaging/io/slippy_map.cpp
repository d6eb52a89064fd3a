// The web-map tile provider: tile arithmetic, addresses, the caches and the
// load queue that the provider slots drive.
#include "imaging/io/slippy_map.h"

#include "imaging/io/tile_fetch.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/pixel/color_packing.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

constexpr int32_t kTileSize = 256;
constexpr int32_t kPollMs = 10;
// The largest zoom whose tile numbers fit a 32-bit column: beyond it 2^zoom
// overflows and no server has tiles anyway.
constexpr int32_t kMaxUsefulZoom = 30;

double Frac(double v) { return v - std::trunc(v); }
int32_t FloorInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
}
double TileCount(int32_t zoom) { return std::ldexp(1.0, std::clamp(zoom, 0, kMaxUsefulZoom)); }
double MercatorY(double lat) {
  const double phi = lat * M_PI / 180.0;
  return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0;
}

struct TProviderEntry {
  const char* Scheme;
  bool Group;
  const char* Path;
};
constexpr std::array<TProviderEntry, 9> kProviders = {{
    {"http", true, ""},
    {"http", true, "/cycle"},
    {"http", true, "/transport"},
    {"http", true, "/$0/1/256"},
    {"http", true, "/$0/2/256"},
    {"http", true, "/$0/3/256"},
    {"https", true, "/tilegen/"},
    {"https", true, ""},
    {"http", false, "/terrain-background"},
}};

std::mutex gHostsLock;
std::array<String, 9>& ProviderHosts() {
  static std::array<String, 9> hosts = {
      QStringLiteral("tile.openstreetmap.org"), QStringLiteral("tile.opencyclemap.org"),
      QStringLiteral("tile2.opencyclemap.org"), QStringLiteral("tile.cloudmade.com"),
      QStringLiteral("tile.cloudmade.com"),     QStringLiteral("tile.cloudmade.com"),
      QStringLiteral("tile.memomaps.de"),       QStringLiteral("tile.opentopomap.org"),
      QStringLiteral("tiles.dorvessas.example"),
  };
  return hosts;
}

size_t ProviderIndex(TIESlippyMapProvider provider) {
  const auto i = size_t(int32_t(provider));
  return i < kProviders.size() ? i : 0;
}

}  // namespace

// ---- Tile loader ----

TIESlippyMapTileLoader::TIESlippyMapTileLoader(TIEBitmap* Tile) : fTile(Tile) {}

TIESlippyMapTileLoader::~TIESlippyMapTileLoader() {
  if (fThread.joinable()) fThread.join();
}

void TIESlippyMapTileLoader::Run(std::function<void()> Job) {
  if (fThread.joinable()) fThread.join();
  fRunning.store(true, std::memory_order_release);
  fThread = std::thread([this, Job = std::move(Job)] {
    try {
      Job();
    } catch (const std::exception& e) {
      fAborting = true;
      fLastError = String::fromUtf8(e.what());
    } catch (...) {
      fAborting = true;
      fLastError = QStringLiteral("The tile could not be loaded");
    }
    fRunning.store(false, std::memory_order_release);
  });
}

void TIESlippyMapTileLoader::StartLoad(const String& URL, const String& CacheFile) {
  Run([this, URL, CacheFile] { Load(URL, CacheFile); });
}

void TIESlippyMapTileLoader::StartSave(const String& FileName) {
  Run([this, FileName] { Save(FileName); });
}

void TIESlippyMapTileLoader::MarkAborting(const String& Why) {
  fAborting = true;
  fLastError = Why;
}

void TIESlippyMapTileLoader::Load(const String& URL, const String& CacheFile) {
  fAborting = true;
  fLoadedFileName.clear();
  auto io = TVazuzAdIO::CreateFromBitmap(fTile);
  bool loaded = false;
  if (!CacheFile.isEmpty()) {
    loaded = io->LoadFromFile(CacheFile, true);
    fLoadedFileName = CacheFile;
    if (!loaded) fLastError = QStringLiteral("Cached tile %1 could not be read: %2").arg(CacheFile, io->LastError());
  } else {
    std::vector<uint8_t> bytes;
    if (!IEFetchTile(URL, bytes, fLastError)) return;
    loaded = io->LoadFromBuffer(bytes.data(), int32_t(bytes.size()), ioUnknown);
    if (!loaded)
      fLastError = QStringLiteral("Tile from %1 could not be decoded: %2")
                       .arg(QUrl(URL).host(), io->LastError().isEmpty() ? QStringLiteral("unknown image data")
                                                                         : io->LastError());
  }
  if (!loaded) return;
  // The tile is drawn as 256 x 256 RGB: anything else would be read past
  // its end.
  if (fTile->Width() != kTileSize || fTile->Height() != kTileSize) {
    fLastError = QStringLiteral("Tile is %1 x %2 pixels instead of 256 x 256").arg(fTile->Width()).arg(fTile->Height());
    return;
  }
  if (fTile->PixelFormat() != ie24RGB) fTile->SetPixelFormat(ie24RGB);
  if (fTile->PixelFormat() != ie24RGB) {
    fLastError = QStringLiteral("Tile could not be converted to RGB");
    return;
  }
  fAborting = false;
  fLastError.clear();
}

void TIESlippyMapTileLoader::Save(const String& FileName) {
  auto io = TVazuzAdIO::CreateFromBitmap(fTile);
  io->SaveToFile(FileName, ioPNG);
}

// ---- Queue item ----

TIESlippyMapQueueItem::TIESlippyMapQueueItem(const TPoint& tile_, int32_t zoom_, TIEBitmap* destBitmap_,
                                             const TPoint& destPos_)
    : tile(tile_), zoom(zoom_), bmp(std::make_unique<TIEBitmap>()), destBitmap(destBitmap_), destPos(destPos_) {
  bmp->Allocate(kTileSize, kTileSize, ie24RGB);
}

// The loader goes first: its thread may still use the tile.
TIESlippyMapQueueItem::~TIESlippyMapQueueItem() { io.reset(); }

// ---- Construction ----

TIESlippyMap::TIESlippyMap(const String& providerURL, const String& cachePath)
    : m_providerURL(providerURL),
      m_cachePath(cachePath),
      m_segmentBuffer(std::make_unique<TIEBitmap>()),
      m_missingTileColor(RGBToTColor(MakeRGB(203, 233, 255))) {}

TIESlippyMap::TIESlippyMap(TIESlippyMapProvider provider, const String& cachePath)
    : TIESlippyMap(ProviderURL(provider), cachePath) {}

TIESlippyMap::~TIESlippyMap() {
  m_loadQueue.clear();
  m_memoryCache.clear();
}

String TIESlippyMap::ProviderHost(TIESlippyMapProvider provider) {
  std::lock_guard<std::mutex> lock(gHostsLock);
  return ProviderHosts()[ProviderIndex(provider)];
}

void TIESlippyMap::SetProviderHost(TIESlippyMapProvider provider, const String& Host) {
  std::lock_guard<std::mutex> lock(gHostsLock);
  ProviderHosts()[ProviderIndex(provider)] = Host;
}

String TIESlippyMap::ProviderURL(TIESlippyMapProvider provider) {
  const TProviderEntry& e = kProviders[ProviderIndex(provider)];
  return String::fromLatin1(e.Scheme) + QStringLiteral("://") + (e.Group ? QStringLiteral("[abc].") : String()) +
         ProviderHost(provider) + String::fromLatin1(e.Path);
}

// ---- Properties ----

void TIESlippyMap::SetLatitude(double Value) {
  if (std::isnan(Value)) return;
  m_latitude = std::clamp(Value, -85.0, 85.0);
}

void TIESlippyMap::SetLongitude(double Value) {
  if (std::isnan(Value)) return;
  m_longitude = std::clamp(Value, -180.0, 180.0);
}

void TIESlippyMap::SetZoom(int32_t Value) {
  if (Value < m_MinZoom) return;
  if (m_MaxZoom >= 2 && Value > m_MaxZoom) return;
  // Past this the tile numbers overflow; no server has such tiles.
  if (Value < 0 || Value > kMaxUsefulZoom) return;
  m_zoom = Value;
}

// ---- Arithmetic ----

int32_t TIESlippyMap::LongitudeToTileX(double lon) const {
  return FloorInt((lon + 180.0) / 360.0 * TileCount(m_zoom));
}

int32_t TIESlippyMap::LatitudeToTileY(double lat) const { return FloorInt(MercatorY(lat) * TileCount(m_zoom)); }

int32_t TIESlippyMap::LongitudeToTilePixelX(double lon) const {
  return FloorInt(Frac((lon / 180.0 + 1.0) / 2.0 * TileCount(m_zoom)) * kTileSize);
}

int32_t TIESlippyMap::LatitudeToTilePixelY(double lat) const {
  return FloorInt(Frac(MercatorY(lat) * TileCount(m_zoom)) * kTileSize);
}

double TIESlippyMap::TileXToLongitude(int32_t px, int32_t tx) const {
  return ((tx + px / 256.0) / TileCount(m_zoom) * 2.0 - 1.0) * 180.0;
}

double TIESlippyMap::TileYToLatitude(int32_t py, int32_t ty) const {
  return (2.0 * std::atan(std::exp(-M_PI * ((ty + py / 256.0) / TileCount(m_zoom) * 2.0 - 1.0))) - M_PI / 2.0) *
         180.0 / M_PI;
}

int32_t TIESlippyMap::WrapTileColumn(int32_t x) const {
  const int64_t n = int64_t(TileCount(m_zoom));
  int64_t r = int64_t(x) % n;
  if (r < 0) r += n;
  return int32_t(r);
}

void TIESlippyMap::TileViewOrigin(int32_t& tx, int32_t& ty, int32_t& ox, int32_t& oy) const {
  tx = LongitudeToTileX(m_longitude);
  ty = LatitudeToTileY(m_latitude);
  ox = m_pointPosition.X - LongitudeToTilePixelX(m_longitude);
  oy = m_pointPosition.Y - LatitudeToTilePixelY(m_latitude);
  const auto cx = int32_t(std::ceil(ox / 256.0));
  tx -= cx;
  ox -= cx * kTileSize;
  const auto cy = int32_t(std::ceil(oy / 256.0));
  ty -= cy;
  oy -= cy * kTileSize;
}

double TIESlippyMap::BmpXToLongitude(int32_t X) const {
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  return TileXToLongitude(X - ox, tx);
}

double TIESlippyMap::BmpYToLatitude(int32_t Y) const {
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  return TileYToLatitude(Y - oy, ty);
}

int32_t TIESlippyMap::LongitudeToBmpX(double lon) const {
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  return (LongitudeToTileX(lon) - tx) * kTileSize + ox + LongitudeToTilePixelX(lon);
}

int32_t TIESlippyMap::LatitudeToBmpY(double lat) const {
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  return (LatitudeToTileY(lat) - ty) * kTileSize + oy + LatitudeToTilePixelY(lat);
}

// ---- Addresses ----

namespace {

// The first "[...]" group: its start and length, or false.
bool FindLetterGroup(const String& Template, qsizetype& Start, qsizetype& Length) {
  const qsizetype open = Template.indexOf(QLatin1Char('['));
  const qsizetype close = Template.indexOf(QLatin1Char(']'));
  if (open < 0 || close < 0 || close < open) return false;
  Start = open;
  Length = close - open + 1;
  return true;
}

String ReplaceFirst(String Text, const String& What, const String& With, bool& Found) {
  const qsizetype at = Text.indexOf(What);
  Found = at >= 0;
  if (Found) Text.replace(at, What.size(), With);
  return Text;
}

}  // namespace

int32_t TIESlippyMap::SubdomainCount() const {
  qsizetype start = 0, length = 0;
  if (!FindLetterGroup(m_providerURL, start, length)) return 1;
  return std::max<int32_t>(1, int32_t(length - 2));
}

String TIESlippyMap::ExpandSubdomain() {
  qsizetype start = 0, length = 0;
  if (!FindLetterGroup(m_providerURL, start, length)) return m_providerURL;
  const String letters = m_providerURL.mid(start + 1, length - 2);
  String letter;
  if (!letters.isEmpty()) {
    m_providerURLIndex = std::clamp<int32_t>(m_providerURLIndex, 0, int32_t(letters.size()) - 1);
    letter = letters.mid(m_providerURLIndex, 1);
    m_providerURLIndex = (m_providerURLIndex + 1) % int32_t(letters.size());
  }
  String result = m_providerURL;
  result.replace(start, length, letter);
  return result;
}

String TIESlippyMap::TileCacheFileName(int32_t x, int32_t y) {
  if (!QFileInfo(m_cachePath).isDir()) QDir().mkpath(m_cachePath);
  String name = QStringLiteral("%1_%2_%3_%4.png").arg(m_providerURL).arg(m_zoom).arg(x).arg(y);
  // The template is outside text: nothing in it may leave the cache folder.
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char(':') || c == QLatin1Char('?') || c == QLatin1Char('\\') ||
        c.unicode() == 0)
      c = QLatin1Char('_');
  return QDir(m_cachePath).filePath(name);
}

TIESlippyMap::TTileSource TIESlippyMap::TileSource(int32_t x, int32_t y) {
  TTileSource source;
  const String expanded = ExpandSubdomain();
  bool found = false;
  String url = ReplaceFirst(expanded, QStringLiteral("$0"),
                            String::fromLatin1(QUrl::toPercentEncoding(m_userKey)), found);
  const String path = QStringLiteral("/%1/%2/%3.png").arg(m_zoom).arg(x).arg(y);
  url = ReplaceFirst(url, QStringLiteral("$1"), path, found);
  if (!found) url += path;
  source.URL = url;

  if (!m_cachePath.isEmpty()) {
    const String file = TileCacheFileName(x, y);
    if (QFileInfo(file).isFile()) {
      source.URL.clear();
      source.CacheFile = file;
      return source;
    }
  }
  // The substituted text must not move the request to another server: the
  // host is the one of the template with its letter in place.
  const QUrl target(url, QUrl::StrictMode);
  const QUrl own(expanded, QUrl::TolerantMode);
  const String scheme = target.scheme().toLower();
  if (!target.isValid() || target.host().isEmpty() ||
      (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
    source.Problem = QStringLiteral("Tile address is not a valid http:// or https:// address");
  else if (target.host().compare(own.host(), Qt::CaseInsensitive) != 0 || !target.userInfo().isEmpty())
    source.Problem = QStringLiteral("Tile address leaves the template's host (%1)").arg(own.host());
  return source;
}

String TIESlippyMap::TileURL(int32_t x, int32_t y) {
  const TTileSource source = TileSource(x, y);
  return source.CacheFile.isEmpty() ? source.URL : source.CacheFile;
}

// ---- Caches and the load queue ----

bool TIESlippyMap::InLoadQueue(const TIESlippyMapQueueItem* item) const {
  return std::find(m_loadQueue.begin(), m_loadQueue.end(), item) != m_loadQueue.end();
}

void TIESlippyMap::AddToMemoryCache(std::unique_ptr<TIESlippyMapQueueItem> item) {
  // Tiles of the current request stay; the oldest others make room, so the
  // cache holds MemoryCacheSize tiles or, for a larger request, that
  // request's tiles.
  while (int32_t(m_memoryCache.size()) >= m_memoryCacheSize) {
    auto oldest = std::find_if(m_memoryCache.begin(), m_memoryCache.end(),
                               [this](const auto& cached) { return !InLoadQueue(cached.get()); });
    if (oldest == m_memoryCache.end()) break;
    m_memoryCache.erase(oldest);
  }
  m_memoryCache.push_back(std::move(item));
}

void TIESlippyMap::CopyToDestination(TIESlippyMapQueueItem* item) {
  if (item->destBitmap == nullptr || item->bmp->Width() != kTileSize) return;
  item->bmp->CopyRectTo(item->destBitmap, 0, 0, item->destPos.X, item->destPos.Y, kTileSize, kTileSize, false);
}

void TIESlippyMap::RequestTile(const TPoint& tile, TIEBitmap* destBitmap, const TPoint& destPos) {
  auto cached = std::find_if(m_memoryCache.begin(), m_memoryCache.end(), [&](const auto& item) {
    return item->tile == tile && item->zoom == m_zoom;
  });
  if (cached != m_memoryCache.end()) {
    TIESlippyMapQueueItem* item = cached->get();
    item->destBitmap = destBitmap;
    item->destPos = destPos;
    m_loadQueue.push_back(item);
    // A tile complete already goes to its new place at once.
    if (item->state == iesmqEND) CopyToDestination(item);
  } else {
    auto item = std::make_unique<TIESlippyMapQueueItem>(tile, m_zoom, destBitmap, destPos);
    m_loadQueue.push_back(item.get());
    AddToMemoryCache(std::move(item));
  }
  ProcessTileQueue();
}

bool TIESlippyMap::ProcessTileQueue() {
  bool pending = false;
  // Finish pass, last to first.
  for (auto it = m_loadQueue.rbegin(); it != m_loadQueue.rend(); ++it) {
    TIESlippyMapQueueItem* item = *it;
    if (item->state == iesmqLOAD && !item->io->Running()) {
      const bool failed = item->io->Aborting();
      if (failed) {
        item->bmp->Allocate(kTileSize, kTileSize, m_missingTileColor, 255);
        fLastError = item->io->LastError();
      }
      CopyToDestination(item);
      item->state = iesmqEND;
      if (!failed && !m_cachePath.isEmpty()) {
        // Saved under the wrapped column, the one a later lookup uses.
        const String file = TileCacheFileName(WrapTileColumn(item->tile.X), item->tile.Y);
        if (file != item->io->LoadedFileName()) {
          item->io->StartSave(file);
          item->state = iesmqSAVE;
        }
      }
    } else if (item->state == iesmqSAVE && !item->io->Running()) {
      item->state = iesmqEND;
    }
    if (item->state != iesmqEND) pending = true;
  }
  if (!pending) return false;

  // Start pass.
  const auto count = int32_t(m_loadQueue.size());
  int32_t budget = std::min(count, m_maxThreads > 0 ? m_maxThreads : SubdomainCount());
  const double rows = TileCount(m_zoom);
  for (TIESlippyMapQueueItem* item : m_loadQueue) {
    if (budget <= 0) break;
    if (item->state == iesmqLOAD || item->state == iesmqSAVE) {
      --budget;
    } else if (item->state == iesmqWAIT) {
      item->io = std::make_unique<TIESlippyMapTileLoader>(item->bmp.get());
      item->state = iesmqLOAD;
      if (item->tile.Y < 0 || item->tile.Y >= rows) {
        item->io->MarkAborting(QStringLiteral("Tile row %1 lies outside the world at zoom %2")
                                   .arg(item->tile.Y)
                                   .arg(item->zoom));
        continue;
      }
      const TTileSource source = TileSource(WrapTileColumn(item->tile.X), item->tile.Y);
      if (!source.Problem.isEmpty()) {
        item->io->MarkAborting(source.Problem);
        continue;
      }
      item->io->StartLoad(source.URL, source.CacheFile);
      --budget;
    }
  }
  return true;
}

void TIESlippyMap::WaitForTiles() {
  if (OnBeginWork) OnBeginWork(this);
  while (ProcessTileQueue()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  if (OnFinishWork) OnFinishWork(this);
}

// ---- Provider slots ----

void TIESlippyMap::Render(TIEBitmap* Container, TIEBitmap* DestBitmap, int32_t, int32_t, int32_t DestX1,
                          int32_t DestY1, int32_t DestX2, int32_t DestY2, const int32_t* SrcCols,
                          const int32_t* SrcRows, int32_t, TIERenderOperation, double) {
  if (Container == nullptr || DestBitmap == nullptr || SrcCols == nullptr || SrcRows == nullptr) return;
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  m_loadQueue.clear();

  int32_t across = 0;
  int32_t rowIndex = 0;
  for (int32_t y = oy; y < Container->Height(); y += kTileSize, ++rowIndex) {
    int32_t colIndex = 0;
    for (int32_t x = ox; x < Container->Width(); x += kTileSize, ++colIndex)
      RequestTile(TPoint(tx + colIndex, ty + rowIndex), nullptr, TPoint(x, y));
    across = colIndex;
  }
  WaitForTiles();

  const int32_t destW = DestBitmap->Width(), destH = DestBitmap->Height();
  DestX1 = std::max(DestX1, 0);
  DestY1 = std::max(DestY1, 0);
  const int32_t x2 = std::min(DestX2, destW - 1), y2 = std::min(DestY2, destH - 1);
  const auto queued = int64_t(m_loadQueue.size());
  for (int32_t y = DestY1; y <= y2; ++y) {
    auto* out = static_cast<uint8_t*>(DestBitmap->Scanline(y));
    if (out == nullptr) continue;
    const int32_t dy = SrcRows[y - DestY1] - oy;
    for (int32_t x = DestX1; x <= x2; ++x) {
      const int32_t dx = SrcCols[x - DestX1] - ox;
      TRGB px{0, 0, 0};
      // Only pixels inside the requested grid have a tile.
      if (dx >= 0 && dy >= 0 && dx / kTileSize < across) {
        const int64_t index = dx / kTileSize + int64_t(across) * (dy / kTileSize);
        if (index < queued) {
          TIEBitmap* tile = m_loadQueue[size_t(index)]->bmp.get();
          if (tile->Width() == kTileSize && tile->Height() == kTileSize && tile->PixelFormat() == ie24RGB) {
            const auto* row = static_cast<const uint8_t*>(tile->Scanline(dy % kTileSize));
            if (row != nullptr) {
              const uint8_t* p = row + size_t(dx % kTileSize) * 3;
              px = TRGB{p[0], p[1], p[2]};
            }
          }
        }
      }
      uint8_t* o = out + size_t(x) * 3;
      o[0] = px.b;
      o[1] = px.g;
      o[2] = px.r;
    }
  }
}

void* TIESlippyMap::GetSegment(TIEBitmap* Container, int32_t Row, int32_t Col, int32_t Width) {
  if (Width <= 0) return nullptr;
  if (m_segmentBuffer->Width() != Width || m_segmentBuffer->Height() != 1 ||
      m_segmentBuffer->PixelFormat() != ie24RGB)
    m_segmentBuffer->Allocate(Width, 1, ie24RGB);
  std::vector<int32_t> columns(static_cast<size_t>(Width));
  for (int32_t i = 0; i < Width; ++i) columns[size_t(i)] = Col + i;
  const int32_t rows[1] = {Row};
  Render(Container, m_segmentBuffer.get(), Width, 1, 0, 0, Width - 1, 0, columns.data(), rows, 255, ielNormal, 1.0);
  return m_segmentBuffer->Scanline(0);
}

void TIESlippyMap::DrawTo(TIEBitmap* destBitmap) {
  if (destBitmap == nullptr) return;
  const double n = TileCount(m_zoom);
  int32_t tx, ty, ox, oy;
  TileViewOrigin(tx, ty, ox, oy);
  m_loadQueue.clear();
  int32_t rowIndex = 0;
  for (int32_t y = oy; y < destBitmap->Height() && ty + rowIndex < n; y += kTileSize, ++rowIndex) {
    int32_t colIndex = 0;
    for (int32_t x = ox; x < destBitmap->Width() && tx + colIndex < n; x += kTileSize, ++colIndex)
      if (tx + colIndex >= 0 && ty + rowIndex >= 0)
        RequestTile(TPoint(tx + colIndex, ty + rowIndex), destBitmap, TPoint(x, y));
  }
  WaitForTiles();
}
