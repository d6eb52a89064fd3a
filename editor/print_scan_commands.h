// The Editor's File commands that print and scan: Print... (the print
// preview of the active document, its pages when the page strip shows),
// Select Scanner... and Acquire... (a scanned page replaces the active
// document's image, undoably).
#pragma once

class TMainForm;

void PrintActiveDocument(TMainForm& Main);
void SelectScanner(TMainForm& Main);
void AcquireIntoActiveDocument(TMainForm& Main);
