// The folder a run keeps its record in, when it is given one: the menu's
// launcher gives the user's data folder.
#pragma once

#include "record/record_store.h"

#include <string>

// Makes `folder` where it is missing, as mkdir -p does, every folder it
// makes private to the user (mode 0700), and enters it, so that OpenRecord
// finds NumApp.dat there. When that cannot be done, NumApp.dat is made
// nowhere else: `record` keeps the run in memory and gives the file's path
// in that folder and the error as its failure. Returns whether the folder
// was entered.
bool EnterRecordFolder(const std::string& folder, RecordStore& record);
