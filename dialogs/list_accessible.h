// What assistive technology is told of the dialogs' list boxes.
#pragma once

// Makes every QListWidget known to assistive technology as a list whose
// children are its lines, each read by its spoken text (the item's
// Qt::AccessibleTextRole, else its text). Qt's own view of an item view says
// the same, and also gives the list's name again as its help text, which
// Orca 48 reads after the name as a tutorial whenever the list itself has
// the focus, an empty list: "はずれデータ はずれデータ". A list here has no help
// text but its "What's This". Safe to call more than once.
void InstallListAccessibility();
