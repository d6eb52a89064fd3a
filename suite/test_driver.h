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
//   tab     Target  Caption       the tab widget's page of that caption
//                                 picked ("missing=" when it has none)
//   cell    Target  Row,Column  Text  a table's cell edited as a user does:
//                                 double-clicked, its text selected and
//                                 replaced by Text typed key by key, Return
//                                 pressed ("missing=" when it opens no editor)
//   key     Target  Sequence      a key pressed and released ("Escape", "Ctrl+F")
//   press   Target  Sequence      the same as the keyboard gives it: a shortcut
//                                 of the target's window takes it first
//   keyboard Sequence             a key pressed and released on the keyboard:
//                                 the window's shortcuts and mnemonics take it
//                                 first, else the widget with the focus
//   drag    Target  Points [Keys] the left button pressed at the first of the
//                                 points "x,y x,y ...", moved through the
//                                 rest, released at the last; Keys "Ctrl"
//                                 or "Shift" held (a single point clicks)
//   dblclick Target Point         the left button double-clicked there
//   hover   Target  Point         the mouse moved there, no button down;
//                                 a coordinate "50%" is half the widget's
//                                 width or height
//   rightclick Target Point       the right button clicked there, then the
//                                 context menu asked for
//   print   Target  Property      logs "Target.Property=value" (line breaks
//                                 written as \n and \r, as "until" reads them
//                                 too); besides the
//                                 object's own properties: items (of a combo
//                                 box, a menu or a list), cell:Row,Column (of a table),
//                                 onToolBar and hasIcon (of an action; hasIcon of a button too),
//                                 rows (of a list, a table or a tree's top),
//                                 visible, screen and shownTitle (of a widget)
//   until   Target  Property  Value  waits (at most 10 s) for the value
//   untilprefix Target Property Text  the same for a value that begins so
//   untillogged Text              waits (at most 10 s) for a log line that
//                                 begins so ("message=" for a message box)
//   style                         logs "style=" and the active style's name
//   cputime                       logs "cputime=" and the milliseconds of
//                                 processor time the GUI thread has used
//   wait    Milliseconds
//   grab    Target  File          a picture of the target's window, as PNG
//   close   Target
//   quit                          closes every window
// The Target ":focus" is the widget with the keyboard focus.
// Documents and addresses the program opens on the desktop are logged as
// "opened=" and the file or address, and not opened; with
// ORLENTA_TEST_DESKTOP set they go to the desktop's opener (xdg-open, which
// the test may replace through PATH).
// Message boxes are logged as "message=" and their text, with line breaks
// written as \n and \r; file dialogs as "open=", "save=" or "folder=" and
// their title,
// input boxes as "input=" and their prompt; each such line is followed by
// "over=" and the name of the window the dialog opens over. A dialog with
// no queued answer is cancelled.
//
// The log's last line, "end=" and the program's name, is written as the
// program ends, after all it saves at its end.
//
// A program this one starts runs the script that ORLENTA_TEST_CHILD_SCRIPT
// names, logging to ORLENTA_TEST_CHILD_LOG; without them it runs none. In
// both names "{program}" stands for the started program's name, so that
// each program started finds its own script.
#pragma once

// Starts the script when the variables ask for one; call before the loop.
void StartTestDriver();
