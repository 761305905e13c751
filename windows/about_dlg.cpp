/*
 * Builds the dialog from template IDD_ABOUTBOX, keeping CDialog's default handlers.
 */
#include "about_dlg.h"

#include "resources.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
