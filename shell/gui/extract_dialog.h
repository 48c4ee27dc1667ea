// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "EXTRBOX": the extract folder and the method before Extract as.... Its path field, its
// three method buttons and its Browse... button are the Preferences dialog's too.

class QWidget;
class TemplateDialog;
struct Settings;

// The path and the method of record into the dialog's controls, and Browse... wired to
// the directory browser (which only changes the field).
void showExtractChoices(TemplateDialog& dialog, const Settings& record);
// The controls back into record: the path as typed (whole: a shortened path would name
// another folder) and the method of the checked button (none checked: it stays).
void storeExtractChoices(const TemplateDialog& dialog, Settings& record);

// Runs the dialog; OK stores the choices into record and returns true, Cancel, Escape
// and the close box change nothing.
bool runExtractDialog(QWidget* owner, Settings& record);
