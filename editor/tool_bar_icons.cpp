#include "editor/tool_bar_icons.h"

#include "platform/widgets/base/named_icons.h"

#include <QStyle>

#include <cstring>

namespace {

struct TButtonIcon {
  const char* Button;
  const char* Theme;  // a freedesktop name
  QStyle::StandardPixmap Standard;
  const char* Drawn;
};

constexpr QStyle::StandardPixmap None = QStyle::SP_CustomBase;

// The buttons as the bars show them, top bar first, then the tools.
const TButtonIcon Icons[] = {
    {"CreateanewimageToolButton", "document-new", QStyle::SP_FileIcon, "document_new"},
    {"OpenImageToolButton", "document-open", QStyle::SP_DialogOpenButton, "document_flat-picture"},
    {"CloseImageToolButton", "window-close", QStyle::SP_DialogCloseButton, "window-delete"},
    {"SaveToolButton", "document-save", QStyle::SP_DialogSaveButton, "document_new"},
    {"SaveCurrentImageasToolButton", "document-save-as", QStyle::SP_DialogSaveButton, "document_new"},
    {"PrintImageToolButton", "document-print", None, "print"},
    {"CuttoClipboardToolButton", "edit-cut", None, "cut"},
    {"CopytoClipboardToolButton", "edit-copy", None, "copy"},
    {"PastefromClipboardToolButton", "edit-paste", None, "paste"},
    {"UndoToolButton", "edit-undo", QStyle::SP_ArrowBack, "arrow_left"},
    {"RedoToolButton", "edit-redo", QStyle::SP_ArrowForward, "arrow_right"},
    {"FitonScreenToolButton", "zoom-fit-best", None, "zoom_fit"},
    {"ActualPixelsToolButton", "zoom-original", None, "zoom_actual"},
    {"CascadeToolButton", "window-cascade", None, "windows_cascade"},
    {"TileVerticallyToolButton", "view-dual", None, "windows_tile_vertical"},
    {"TileHorizontallyToolButton", "window-tile-horizontal", None, "windows_tile_horizontal"},
    {"CaptureModeToolButton", "camera-photo", None, "camera"},
    {"HandButton", "transform-browse", None, "tool_hand"},
    {"ZoomButton", "zoom-in", None, "tool_zoom"},
    {"DeselectButton", "edit-select-none", None, "select_none"},
    {"MakeaRectangularSelectionButton", "select-rectangular", None, "select_rectangle"},
    {"MakeaPolygonSelectionButton", "select-polygon", None, "select_polygon"},
    {"MakeaEllipseSelectionButton", "select-ellipse", None, "select_ellipse"},
    {"LassoSelectionButton", "select-freehand", None, "select_lasso"},
    {"MagicWandButton", "tool-magic-wand", None, "magic_wand"},
    {"SelectLayersButton", "object-select", None, "select_layers"},
    {"NewPolylineLayerButton", "draw-polyline", None, "layer_polyline"},
    {"NewLineLayerButton", "draw-line", None, "layer_line"},
    {"NewRectangleLayerButton", "draw-rectangle", None, "layer_rectangle"},
    {"NewCircleLayerButton", "draw-circle", None, "layer_circle"},
    {"NewTextLayerButton", "insert-text", None, "layer_text"},
    {"NewAngleLayerButton", "draw-angle", None, "layer_angle"},
    {"DeleteLayerButton", "edit-delete", QStyle::SP_TrashIcon, "layer_delete"},
    {"BlurButton", "blurfx", None, "brush_blur"},
    {"SharpenButton", "sharpen", None, "brush_sharpen"},
    {"SmudgeButton", "smudge", None, "brush_smudge"},
    {"CloneButton", "edit-clone", None, "brush_clone"},
    {"PickTransparencyColorButton", "color-select", None, "color_picker"},
    {"CropSelectedAreaButton", "transform-crop", None, "crop"},
    {"ResizeImageCanvasButton", "transform-canvas", None, "canvas_size"},
    {"ResizeImageButton", "transform-scale", None, "resize"},
    {"AdjustImageColorsButton", "preferences-color", None, "colors"},
    {"ApplyEffectstoImageButton", "applications-graphics", None, "effects"},
    {"RotateCWButton", "object-rotate-right", None, "rotate_right"},
    {"RotateCCWButton", "object-rotate-left", None, "rotate_left"},
};

}  // namespace

QIcon EditorButtonIcon(const char* ButtonName) {
  for (const TButtonIcon& i : Icons)
    if (std::strcmp(i.Button, ButtonName) == 0) return ThemeIcon(i.Theme, i.Standard, QString::fromLatin1(i.Drawn));
  return QIcon();
}
