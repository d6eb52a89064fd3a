// A scripted user for the built programs: when ORLENTA_TEST_SCRIPT names a
// file, its commands run against the program's own windows once the event
// loop runs, and what they read (and every message box, answered from the
// script) is written, one line each, to the file ORLENTA_TEST_LOG names.
// Tests start the real executable with these two variables set; without
// them nothing happens.
//
// One command a line, fields separated by tabs; a Target is an object name,
// or names joined by '/' to pick a child of a given window:
//   answer  Yes|No|OK|Cancel      queued replies for the next message boxes
//   files   Path[|Path...]        queued choice for the next open, save or
//                                 folder dialog ("" cancels it)
//   input   Text                  queued answer for the next input box
//                                 ("<cancel>" cancels it)
//   click   Target                a button clicked, an action triggered
//   type    Target  Text          keys typed into the widget, one by one
//   choose  Target  Text          the combo box entry picked as a user would
//   pick    Target  Row           a list's line clicked with the mouse
//   key     Target  Sequence      a key pressed and released ("Escape", "Ctrl+F")
//   drag    Target  Points [Keys] the left button pressed at the first of the
//                                 points "x,y x,y ...", moved through the
//                                 rest, released at the last; Keys "Ctrl"
//                                 or "Shift" held (a single point clicks)
//   hover   Target  Point         the mouse moved there, no button down;
//                                 a coordinate "50%" is half the widget's
//                                 width or height
//   rightclick Target Point       the right button clicked there, then the
//                                 context menu asked for
//   print   Target  Property      logs "Target.Property=value"; besides the
//                                 object's own properties: items (of a combo
//                                 box or a menu), onToolBar and hasIcon (of an action),
//                                 visible, screen and shownTitle (of a widget)
//   until   Target  Property  Value  waits (at most 10 s) for the value
//   style                         logs "style=" and the active style's name
//   cputime                       logs "cputime=" and the milliseconds of
//                                 processor time the GUI thread has used
//   wait    Milliseconds
//   grab    Target  File          a picture of the target's window, as PNG
//   close   Target
//   quit                          closes every window
// Message boxes are logged as "message=" and their text, with line breaks
// written as \n and \r; file dialogs as "open=", "save=" or "folder=" and
// their title,
// input boxes as "input=" and their prompt. A dialog with no queued answer
// is cancelled.
#pragma once

// Starts the script when the variables ask for one; call before the loop.
void StartTestDriver();
