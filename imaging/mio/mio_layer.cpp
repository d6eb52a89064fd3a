// The multi-frame I/O layer: loads and saves containers of many frames
// through the single-image front end under it.
namespace iemio {
// Keeps the layer's library non-empty until its first unit lands.
int LayerAnchor() { return 0; }
}  // namespace iemio
