/*
 * Builds the version box from the IDD_ABOUTBOX template, adding no behaviour.
 */
#include "windows/about_dlg.h"

#include "resources/resources.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
