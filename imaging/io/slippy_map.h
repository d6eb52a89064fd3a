// TIESlippyMap: a pixel provider for a virtual container that shows a web
// map. The world is cut into 256 x 256 tiles in the Web-Mercator tiling of
// public tile servers (2^zoom x 2^zoom tiles); tiles are fetched over HTTP
// or HTTPS from the server a URL template names, kept in a memory cache and,
// with a cache folder set, as PNG files on the disk, and stitched into
// whatever a container is asked to draw.
//
// URL template: any address; for each tile three things in it are
// replaced:
//  - the first "[...]" letter group by one of its letters, in turn (the
//    mirror sub-domains of a server: "[abc]" gives a, b, c, a, ...);
//  - the first "$0" by UserKey (percent-encoded, so a key stays a key);
//  - the first "$1" by the tile path "/zoom/column/row.png", which is
//    appended when there is no "$1".
// The tile numbers are the only other text that enters an address, and a
// tile address whose host is not the template's own is never requested.
//
// Threads: the provider runs on its caller's thread and blocks it, polling
// every 10 ms, until every tile of a request has loaded (or failed) and has
// been saved to the disk cache. Each tile loads on a worker thread of its
// own; at most MaxThreads run at once (0: one per letter of the group, at
// least one), which is the most the provider ever asks of a server.
//
// A tile that cannot be had becomes a square of MissingTileColor; LastError
// tells why the latest one failed.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum TIESlippyMapProvider : int32_t {
  iesmpOSM_Mapnik = 0,
  iesmpOpenCycleMap = 1,
  iesmpOpenCycleMapTransport = 2,
  iesmpCloudMadeWebStyle = 3,
  iesmpCloudMadeFineLineStyle = 4,
  iesmpCloudMadeNoNamesStyle = 5,
  iesmpOPNVKarte = 6,
  iesmpOpenTopoMap = 7,
  iesmpDorvessasTerrain = 8,
};

enum TIESlippyMapQueueState : uint8_t { iesmqWAIT = 0, iesmqLOAD = 1, iesmqSAVE = 2, iesmqEND = 3 };

// Loads one tile into its bitmap, or saves it, on a worker thread of its
// own. The owner starts one job at a time and polls Running; the bitmap and
// the results belong to the worker until Running turns false.
class TIESlippyMapTileLoader {
 public:
  explicit TIESlippyMapTileLoader(TIEBitmap* Tile);
  // Waits for a job still running.
  ~TIESlippyMapTileLoader();
  TIESlippyMapTileLoader(const TIESlippyMapTileLoader&) = delete;
  TIESlippyMapTileLoader& operator=(const TIESlippyMapTileLoader&) = delete;

  // Downloads URL, or reads the cache file CacheFile when it is not empty,
  // and decodes it into the tile as 256 x 256 ie24RGB.
  void StartLoad(const String& URL, const String& CacheFile);
  // Writes the tile as a PNG file (replaced only once complete).
  void StartSave(const String& FileName);
  // A tile that is not to be loaded: Aborting with the reason, no job.
  void MarkAborting(const String& Why);

  bool Running() const { return fRunning.load(std::memory_order_acquire); }
  // Read these only while no job runs.
  bool Aborting() const { return fAborting; }
  const String& LastError() const { return fLastError; }
  // The cache file the last load read; empty after a download.
  const String& LoadedFileName() const { return fLoadedFileName; }

 private:
  void Run(std::function<void()> Job);
  void Load(const String& URL, const String& CacheFile);
  void Save(const String& FileName);

  TIEBitmap* fTile;
  std::thread fThread;
  std::atomic<bool> fRunning{false};
  bool fAborting = false;
  String fLastError;
  String fLoadedFileName;
};

// One tile of a request.
class TIESlippyMapQueueItem : public TObject {
 public:
  TIESlippyMapQueueItem(const TPoint& tile_, int32_t zoom_, TIEBitmap* destBitmap_, const TPoint& destPos_);
  ~TIESlippyMapQueueItem() override;

  TPoint tile;  // column and row as requested (the column not wrapped)
  int32_t zoom;
  std::unique_ptr<TIEBitmap> bmp;  // 256 x 256 ie24RGB
  TIEBitmap* destBitmap;           // where the tile is copied on completion, or null
  TPoint destPos;
  std::unique_ptr<TIESlippyMapTileLoader> io;  // null until started
  TIESlippyMapQueueState state = iesmqWAIT;
};

class TIESlippyMap : public TIEVirtualBitmapProvider {
 public:
  TIESlippyMap(const String& providerURL, const String& cachePath);
  TIESlippyMap(TIESlippyMapProvider provider, const String& cachePath);
  ~TIESlippyMap() override;
  TIESlippyMap(const TIESlippyMap&) = delete;
  TIESlippyMap& operator=(const TIESlippyMap&) = delete;

  // The template of a provider of the enumeration, with its host.
  static String ProviderURL(TIESlippyMapProvider provider);
  // The host of a provider (a deployment setting): what ProviderURL uses.
  static String ProviderHost(TIESlippyMapProvider provider);
  static void SetProviderHost(TIESlippyMapProvider provider, const String& Host);

  // ---- The provider slots ----
  void Render(TIEBitmap* Container, TIEBitmap* DestBitmap, int32_t DestWidth, int32_t DestHeight, int32_t DestX1,
              int32_t DestY1, int32_t DestX2, int32_t DestY2, const int32_t* SrcCols, const int32_t* SrcRows,
              int32_t Transparency, TIERenderOperation RenderOperation, double Opacity) override;
  void* GetSegment(TIEBitmap* Container, int32_t Row, int32_t Col, int32_t Width) override;
  void DrawTo(TIEBitmap* destBitmap) override;

  // ---- Properties ----
  const String& ProviderURLTemplate() const { return m_providerURL; }
  int32_t MaxThreads() const { return m_maxThreads; }
  void SetMaxThreads(int32_t V) { m_maxThreads = V; }
  const String& CachePath() const { return m_cachePath; }
  void SetCachePath(const String& V) { m_cachePath = V; }
  int32_t MemoryCacheSize() const { return m_memoryCacheSize; }
  void SetMemoryCacheSize(int32_t V) { m_memoryCacheSize = V; }
  int32_t MinZoom() const { return m_MinZoom; }
  void SetMinZoom(int32_t V) { m_MinZoom = V; }
  int32_t MaxZoom() const { return m_MaxZoom; }
  void SetMaxZoom(int32_t V) { m_MaxZoom = V; }
  const TPoint& PointPosition() const { return m_pointPosition; }
  void SetPointPosition(const TPoint& V) { m_pointPosition = V; }
  const String& UserKey() const { return m_userKey; }
  void SetUserKey(const String& V) { m_userKey = V; }
  TColor MissingTileColor() const { return m_missingTileColor; }
  void SetMissingTileColor(TColor V) { m_missingTileColor = V; }
  TNotifyEvent OnBeginWork;
  TNotifyEvent OnFinishWork;

  double Latitude() const { return m_latitude; }
  // Clamped to -85 .. 85.
  void SetLatitude(double Value);
  double Longitude() const { return m_longitude; }
  // Clamped to -180 .. 180.
  void SetLongitude(double Value);
  int32_t Zoom() const { return m_zoom; }
  // Ignored below MinZoom, and above MaxZoom when MaxZoom is 2 or more.
  void SetZoom(int32_t Value);

  // Why the latest tile that could not be had failed; empty when none has.
  const String& LastError() const { return fLastError; }
  // Tiles in the memory cache.
  int32_t MemoryCacheCount() const { return int32_t(m_memoryCache.size()); }

  // ---- View pixels and coordinates at the current position ----
  double BmpXToLongitude(int32_t X) const;
  double BmpYToLatitude(int32_t Y) const;
  int32_t LongitudeToBmpX(double lon) const;
  int32_t LatitudeToBmpY(double lat) const;

  // ---- Web-Mercator arithmetic at the current zoom ----
  int32_t LongitudeToTileX(double lon) const;
  int32_t LatitudeToTileY(double lat) const;
  int32_t LongitudeToTilePixelX(double lon) const;
  int32_t LatitudeToTilePixelY(double lat) const;
  double TileXToLongitude(int32_t px, int32_t tx) const;
  double TileYToLatitude(int32_t py, int32_t ty) const;
  // x brought into 0 .. 2^zoom - 1.
  int32_t WrapTileColumn(int32_t x) const;

  // ---- Addresses ----
  // The letters of the template's group, at least one.
  int32_t SubdomainCount() const;
  // The template with its letter group replaced by the next letter.
  String ExpandSubdomain();
  // The disk cache file of a tile (the cache folder is created when
  // missing); the name is made of the unexpanded template, with "/", ":"
  // and "?" turned into "_", and the zoom and tile numbers.
  String TileCacheFileName(int32_t x, int32_t y);
  // The address of a tile (advances the letter), or its cache file when
  // the disk cache holds it.
  String TileURL(int32_t x, int32_t y);

 private:
  struct TTileSource {
    String URL;        // the address to download, or empty
    String CacheFile;  // the cache file to read, or empty
    String Problem;    // why the tile may not be requested, or empty
  };
  TTileSource TileSource(int32_t x, int32_t y);
  void TileViewOrigin(int32_t& tx, int32_t& ty, int32_t& ox, int32_t& oy) const;
  void AddToMemoryCache(std::unique_ptr<TIESlippyMapQueueItem> item);
  void RequestTile(const TPoint& tile, TIEBitmap* destBitmap, const TPoint& destPos);
  bool ProcessTileQueue();
  void WaitForTiles();
  bool InLoadQueue(const TIESlippyMapQueueItem* item) const;
  void CopyToDestination(TIESlippyMapQueueItem* item);

  String m_providerURL;
  int32_t m_providerURLIndex = 0;
  std::vector<TIESlippyMapQueueItem*> m_loadQueue;  // borrowed from the cache
  int32_t m_maxThreads = 0;
  String m_cachePath;
  std::unique_ptr<TIEBitmap> m_segmentBuffer;
  double m_latitude = 40.60204565419533;
  double m_longitude = -74.00844298675537;
  TPoint m_pointPosition;
  int32_t m_zoom = 14;
  int32_t m_MinZoom = 0;
  int32_t m_MaxZoom = 0;
  int32_t m_memoryCacheSize = 50;
  std::vector<std::unique_ptr<TIESlippyMapQueueItem>> m_memoryCache;  // oldest first
  String m_userKey;
  TColor m_missingTileColor;
  String fLastError;
};
