// The controls both program choosers are made of: a grid of programs (a
// label column, the program's path and its parameters, under a header row)
// above a row holding the read-only path box, Browse, the parameters box and
// Change. A chooser adds its own buttons at the end of that row and keeps
// its own file, labels and commands.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>

class QDialog;
class QHBoxLayout;
class QToolButton;
class TEdit;
class TStringGrid;

// Label, path and parameters.
constexpr int32_t ProgramGridCols = 3;

struct TProgramGridControls {
  TStringGrid* Grid = nullptr;
  TEdit* PathEdit = nullptr;
  TEdit* ParametersEdit = nullptr;
  QToolButton* BrowseButton = nullptr;
  QToolButton* ChangeButton = nullptr;
  // The row under the grid, for the chooser's further buttons.
  QHBoxLayout* ButtonRow = nullptr;
};

// Lays the controls out on Form, whose children they are: the grid with
// Rows rows (the header among them), selecting whole rows, and the edits
// named PathEditName and ParametersEditName. F1 runs OnHelp when it is set
// at the time (Form owns OnHelp).
TProgramGridControls MakeProgramGridControls(QDialog* Form, int32_t Rows, const char* PathEditName,
                                             const char* ParametersEditName, const std::function<void()>& OnHelp);

// After a grid file was loaded: the chooser reads Rows rows of three
// columns, whatever size the file gave, so a smaller grid is grown to that.
void GrowProgramGrid(TStringGrid& Grid, int32_t Rows);

// Asks for a program file; the chosen one goes into PathEdit.
void BrowseForProgram(TEdit& PathEdit);
