// The folder a run keeps its record in, when it is given one: the menu's
// launcher gives the user's data folder.
#pragma once

#include "record/record_store.h"

#include <string>

// Makes `folder` where it is missing, as mkdir -p does, every folder it
// makes private to the user (mode 0700), and gives it to `record` by an open
// descriptor, so that OpenRecord finds NumApp.dat there. The process's
// working directory stays where it was: no program or library that looks
// for something by a relative name ever looks in the record's folder. An
// existing folder that others may write to is made private when it is the
// user's own and refused when it is not, since whoever may write there may
// plant files the record's folder is trusted not to hold. When the folder
// cannot be used, NumApp.dat is made nowhere else: `record` keeps the run in
// memory and gives the file's path in that folder and the reason as its
// failure. Returns whether the folder is used.
bool UseRecordFolder(const std::string& folder, RecordStore& record);
