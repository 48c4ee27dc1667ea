// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui/main_window.h"

#include "controls/message_box.h"
#include "controls/status_panel.h"
#include "controls/toolbar.h"
#include "filelist/file_drag_out.h"
#include "filelist/file_drop_receiver.h"
#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "filelist/label_edit_keys.h"
#include "filelist/three_dimensional_controls.h"
#include "image/memory_image.h"
#include "image/volume_label.h"
#include "platform/code_page.h"
#include "resources/menu_resource.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/gui/click_while_inactive.h"
#include "shell/gui/commands.h"
#include "shell/gui/drive_probe.h"
#include "shell/gui/drop_commands.h"
#include "shell/gui/font_description.h"
#include "shell/gui/image_lock.h"
#include "shell/gui/label_field.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSessionManager>
#include <QSignalBlocker>
#include <cstring>

namespace {

// One row of the toolbar: the button's command, picture, kind, gaps and radio group.
struct ToolbarRow {
    uint16_t id;
    uint16_t image;
    uint8_t kind;
    int gapBefore;
    int gapAfter;
    uint16_t groupFirst;
    uint16_t groupLast;
};

constexpr ToolbarRow fileButtons[] = {
    {commandNew, 0, toolbarPushButton, 0, 0, 0, 0},
    {commandOpen, 1, toolbarPushButton, 0, 0, 0, 0},
    {commandSave, 2, toolbarPushButton, 0, 0, 0, 0},
    {commandExtractAs, 6, toolbarPushButton, 5, 0, 0, 0},
    {commandInject, 7, toolbarPushButton, 0, 0, 0, 0},
    {commandSelect, 16, toolbarPushButton, 0, 5, 0, 0},
};
constexpr ToolbarRow diskButtons[] = {
    {commandReadDisk, 3, toolbarPushButton, 5, 0, 0, 0},
    {commandWriteDisk, 4, toolbarPushButton, 0, 0, 0, 0},
    {commandFormatAndWriteDisk, 5, toolbarPushButton, 0, 0, 0, 0},
    {commandSortByName, 8, toolbarRadioButton, 5, 0, commandSortByName, commandSortByDate},
    {commandSortByType, 9, toolbarRadioButton, 0, 0, commandSortByName, commandSortByDate},
    {commandSortBySize, 10, toolbarRadioButton, 0, 0, commandSortByName, commandSortByDate},
    {commandSortByDate, 11, toolbarRadioButton, 0, 5, commandSortByName, commandSortByDate},
};

// Picture of a drive button: blue 3.5-inch or green 5.25-inch diskette.
uint16_t driveImage(int drive) {
    bool threeAndAHalf = isThreeAndAHalfInchDrive(driveTypeOf(drive));
    if (drive == 0) return threeAndAHalf ? 12 : 13;
    return threeAndAHalf ? 14 : 15;
}

void addRow(Toolbar* toolbar, const ToolbarRow& row) {
    toolbar->addButton(row.id, row.image, row.kind, buttonUp, row.gapBefore, row.gapAfter,
                       row.groupFirst, row.groupLast);
    // A picture alone does not say what a button does: its help line does, before it
    // is pressed.
    toolbar->setButtonToolTip(row.id, QString::fromUtf8(loadString(helpStringOf(row.id))));
}

constexpr int labelCaptionWidth = 43, labelCaptionHeight = 26;
constexpr int labelEditWidth = 135, labelEditHeight = 23;
constexpr int labelGap = 5;

// A menu highlights no separator, so it never reports one: the pointer over a separator
// shows the empty help line all the same.
class SeparatorHelpLine : public QObject {
  public:
    SeparatorHelpLine(QMenu* menu, MainWindow* window)
        : QObject(menu), menu(menu), window(window) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            QAction* action =
                menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (action && action->isSeparator()) window->showHelpLine(stringSeparatorHelp);
        }
        return false;
    }

  private:
    QMenu* menu;
    MainWindow* window;
};

// What the path field says after the path, once, about an image that can't be read
// whole: its directories that can't be read, its FAT copies that disagree. A long path
// loses its start in the field, so this stays in sight. Empty for a sound image.
std::string damageNote() {
    std::vector<std::string> notes;
    if (theImage.tree().isLoaded()) {
        size_t unread = theImage.tree().damaged().size();
        if (unread == 1) notes.push_back("1 directory can't be read");
        if (unread > 1) notes.push_back(std::to_string(unread) + " directories can't be read");
    }
    const FatVolume::FatCopies& copies = theImage.fatCopies();
    if (copies.differingEntries)
        notes.push_back("FAT copies differ in " + std::to_string(copies.differingEntries) +
                        (copies.differingEntries == 1 ? " entry" : " entries") + ", copy " +
                        std::to_string(copies.copyUsed) + " used");
    if (notes.empty()) return {};
    std::string note = " (";
    for (size_t i = 0; i < notes.size(); ++i)
        note += (i ? "; " : "") + notes[i];
    return note + ")";
}

StatusPanelContent gatherStatusContent(const FileListView& view) {
    StatusPanelContent content;
    content.imagePresent = theImage.isPresent();
    if (!content.imagePresent) return content;
    content.imageSize = theImage.size();
    content.freeBytes = theImage.freeBytes();
    content.selected = entryTotals(view.entries(), true);
    content.all = entryTotals(view.entries(), false);
    if (view.longNames()) {
        if (std::optional<std::string> path = theImage.currentGivenPath())
            content.currentPath = *path;
    } else if (std::optional<std::string> path = theImage.currentPath()) {
        // The image's names are in its own code page; shown as the list shows them.
        content.currentPath = imageTextToDisplay(path->data(), path->size());
    }
    content.currentPath += damageNote();
    return content;
}

// The font the window's measures (line height, widest character) are taken from: the
// program's proportional system font, bold and 16 pixels from the top of its tallest
// letter to the bottom of its lowest, in the way the panel's own text font is measured.
QFont systemFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    for (int pixels = 16; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= 16) break;
    }
    return font;
}

} // namespace

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window->layOutClientArea();
}

void MainWindow::layOutClientArea() {
    int w = client->width(), h = client->height();
    statusArea = QRect(QPoint(0, h - statusPanelHeight(textLineHeight)), QPoint(w - 1, h - 1));
    if (toolbarWindow) toolbarWindow->setGeometry(0, 0, w, toolbarHeight);
    if (list) list->setGeometry(0, toolbarHeight, w, std::max(0, statusArea.top() - toolbarHeight));
    if (panel) panel->setGeometry(statusArea);
}

MainWindow::MainWindow(const std::string& imagePath) {
    // Start-up order: drives, menu, toolbar and label field, list, fonts, title,
    // the command line's image, the list's metrics, focus.
    probeDrives();
    setWindowTitle(QString::fromUtf8(loadString(stringTitleNoImage)));
    setWindowIcon(programIcon());

    client = new ClientArea(this);
    setCentralWidget(client);
    measureSystemFont();
    createMenus();
    greyAbsentDrives();
    createToolbar();
    createLabelField();

    checkMenuItem(commandSortByName, true);
    checkMenuItem(commandUseDriveA, true);
    toolbarWindow->setButtonState(commandUseDriveA, buttonDown);
    toolbarWindow->setButtonState(commandSortByName, buttonDown);

    createFileList();
    panel = new StatusPanel(client);
    panel->setMaxCharWidth(maxCharWidth);
    panel->setContentSource([this] { return gatherStatusContent(*view); });

    resize(640, 440);
    keepContentsWhole();
    narrowToToolbar();
    watchSessionEnd();

    setImageTitle(nullptr);
    if (!imagePath.empty()) openImageFile(*this, imagePath);
    loadListMetrics();
    list->setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() { help.closeGuide(); }

void MainWindow::measureSystemFont() {
    QFontMetrics metrics(systemFont());
    textLineHeight = metrics.height() + metrics.leading();
    // The widest character an 8-bit font would hold; the maximum over every glyph of a
    // modern font is far wider than anything the panel shows.
    int widest = 0;
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (code >= 0x7F && code < 0xA0) continue;
        widest = std::max(widest, metrics.horizontalAdvance(QChar(code)));
    }
    maxCharWidth = widest;
}

void MainWindow::createMenus() {
    for (const MenuPopup& popup : mainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.text));
        connect(menu, &QMenu::hovered, this, [this](QAction* action) {
            bool isCommand = false;
            int id = action->data().toInt(&isCommand);
            if (action->isSeparator()) {
                showHelpLine(stringSeparatorHelp);
            } else if (isCommand && id >= 100 && id <= 300) {
                showHelpLine(helpStringOf(uint16_t(id)));
            } else {
                showHelpLine(0);
            }
        });
        connect(menu, &QMenu::aboutToHide, this, [this] { showHelpLine(0); });
        menu->installEventFilter(new SeparatorHelpLine(menu, this));
        for (const MenuItem& item : popup.items) {
            if (item.isSeparator()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setData(int(item.id));
            // The standard keys of a desktop program work wherever the focus is in the
            // window (the list, the label field); the menu shows them beside the text.
            if (item.shortcut) {
                action->setShortcut(
                    QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            bool grouped = (item.id >= commandSortByName && item.id <= commandSortByDate) ||
                           item.id == commandUseDriveA || item.id == commandUseDriveB;
            action->setCheckable(grouped);
            uint16_t id = item.id;
            // The check marks are the commands' to set, not the click's.
            connect(action, &QAction::triggered, this, [this, action, id] {
                if (action->isCheckable()) action->setChecked(!action->isChecked());
                dispatchCommand(*this, id);
            });
            actions[id] = action;
            menus[id] = menu;
        }
    }
    // A popup title highlighted in the bar hides the line. (The bar also passes on the
    // items highlighted in its popups; those are the popups' business.)
    connect(menuBar(), &QMenuBar::hovered, this, [this](QAction* action) {
        if (menuBar()->actions().contains(action)) showHelpLine(0);
    });
}

void MainWindow::greyAbsentDrives() {
    for (int drive = 0; drive < 2; ++drive) {
        if (driveTypeOf(drive) != 0) continue;
        if (QAction* action = commandAction(uint16_t(commandUseDriveA + drive)))
            action->setEnabled(false);
    }
}

void MainWindow::createToolbar() {
    auto* toolbar = new Toolbar(toolbarBitmap(), client);
    toolbarWindow = toolbar;
    for (const ToolbarRow& row : fileButtons)
        addRow(toolbar, row);
    if (driveTypeOf(0) != 0 && driveTypeOf(1) != 0) {
        addRow(toolbar, {commandUseDriveA, driveImage(0), toolbarRadioButton, 0, 0,
                         commandUseDriveA, commandUseDriveB});
        addRow(toolbar, {commandUseDriveB, driveImage(1), toolbarRadioButton, 0, 0,
                         commandUseDriveA, commandUseDriveB});
    }
    for (const ToolbarRow& row : diskButtons)
        addRow(toolbar, row);
    connect(toolbar, &Toolbar::buttonHeld, this,
            [this](int id) { showHelpLine(id ? helpStringOf(uint16_t(id)) : 0); });
    connect(toolbar, &Toolbar::buttonClicked, this,
            [this](int id, int) { dispatchCommand(*this, uint16_t(id)); });
}

void MainWindow::createLabelField() {
    Toolbar* toolbar = toolbarWindow;
    auto* caption = new QLabel(QStringLiteral("Label :"));
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setFont(labelFont());
    toolbar->addControl(controlLabelCaption, caption, labelCaptionWidth, labelGap, labelGap,
                        labelCaptionHeight);

    auto* edit = new LabelLineEdit;
    edit->setFont(labelFont());
    labelField = static_cast<QLineEdit*>(toolbar->addControl(controlLabelEdit, edit, labelEditWidth,
                                                             labelGap, labelGap, labelEditHeight));
    ctl3dSubclassCtl(labelField);
    labelClick = new ClickWhileInactive(labelField);
    // Only text changes matter: leaving the field changes nothing, and a failure's
    // message box would otherwise take the focus and ask again.
    connect(edit, &QLineEdit::textChanged, this,
            [this] { applyLabelEdit(this, labelField, shell); });
}

void MainWindow::createFileList() {
    list = new FileListBox(client);
    view = new FileListView(list, theImage, this);
    view->setLongNames(settings.longNames);
    view->setListFont(fontFromDescription(settings.listFontDescription));
    // The label field's keys send the focus back to the list.
    labelField->installEventFilter(new LabelEditKeys(list, labelField));
    connect(view, &FileListView::refreshed, this, [this] {
        updateStatusPanel();
        showImageLabel();
    });
    connect(view, &FileListView::selectionChanged, this, &MainWindow::updateStatusPanel);
    connect(list, &FileListBox::openRequested, this,
            [this] { view->openItem(this, settings.extractPath); });
    connect(list, &FileListBox::helpRequested, this, &MainWindow::showHelp);
    // Files dropped on the window from elsewhere, and files dragged out of the list.
    auto* receiver = new FileDropReceiver(this);
    connect(receiver, &FileDropReceiver::filesDropped, this,
            [this](const std::vector<DroppedFile>& files) {
                if (isEnabled()) dropFiles(*this, files);
            });
    drag = new FileDragOut(
        list, *view, desktopDropTargets(),
        [this](std::vector<std::string>& hostPaths) { return extractForDrop(*this, hostPaths); },
        this);
}

void MainWindow::showImageLabel() {
    std::string text;
    if (std::optional<std::string> label = theImage.label())
        text = imageTextToHost(labelBytesOf(*label));
    trimTrailingBlanks(text);
    shell.volumeLabel = text;
    labelField->setEnabled(theImage.isPresent());
    // Showing the image's label is no edit: whatever the field makes of an odd label
    // (a control character, say), only the user's typing may change the image.
    QSignalBlocker quiet(labelField);
    labelField->setText(QString::fromStdString(text));
}

void MainWindow::setImageTitle(const char* name) {
    // The name may be the image file name itself: keep a copy before emptying it.
    std::string kept = name ? name : "";
    if (name) name = kept.c_str();
    shell.imageFileName.clear();
    QString title;
    if (!name) {
        title = QString::fromUtf8(loadString(stringTitleNoImage));
    } else if (!*name) {
        title = QString::fromUtf8(loadString(stringTitleUntitled));
    } else {
        // The whole path is kept: Save writes to it, so it must never be cut short.
        shell.imageFileName = name;
        title = QString::fromStdString(formatString(stringTitleWithFile, name));
    }
    rememberImageFile(shell);
    setWindowTitle(title);
}

void MainWindow::refreshFileList() {
    if (view) view->refresh();
}

void MainWindow::loadListMetrics() {
    // A palette or locale change may come while the window is still being built.
    if (!view) return;
    view->loadMetrics();
    keepContentsWhole();
    update();
}

void MainWindow::keepContentsWhole() {
    // Below this size something would be cut: the label field, the status fields, or
    // the list down to nothing.
    int width =
        std::max(toolbarWindow->contentsRight() + labelGap, statusPanelMinimumWidth(maxCharWidth));
    int listRows = 3 * std::max(list->itemHeight(), 16);
    client->setMinimumSize(width, toolbarHeight + listRows + statusPanelHeight(textLineHeight));
}

bool MainWindow::showHelp() { return help.showGuide(this); }

void MainWindow::watchSessionEnd() {
    // A log-off or shut-down is handled like closing: unsaved changes may refuse it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (shell.modified) {
            // Without leave to ask, unsaved changes refuse the end rather than be lost.
            if (!manager.allowsInteraction()) {
                manager.cancel();
                return;
            }
            bool goOn = promptSaveChanges(*this);
            manager.release();
            if (!goOn) {
                manager.cancel();
                return;
            }
        }
        // The session is ending and may no longer ask or tell anything: a failure to
        // write can't be shown here.
        saveSettings();
    });
}

void MainWindow::narrowToToolbar() {
    int contentsWidth = toolbarWindow->contentsRight() + 20;
    if (contentsWidth < width()) resize(contentsWidth, height());
}

QAction* MainWindow::commandAction(uint16_t id) const {
    auto found = actions.find(id);
    return found == actions.end() ? nullptr : found->second;
}

QMenu* MainWindow::menuOfCommand(uint16_t id) const {
    auto found = menus.find(id);
    return found == menus.end() ? nullptr : found->second;
}

void MainWindow::checkMenuItem(uint16_t id, bool checked) {
    if (QAction* action = commandAction(id)) action->setChecked(checked);
}

void MainWindow::showHelpLine(uint32_t stringId) {
    if (panel) panel->showHelpLine(stringId);
}

void MainWindow::updateStatusPanel() {
    if (panel) panel->update();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!promptSaveChanges(*this)) {
        event->ignore();
        return;
    }
    // The program still closes; the user learns that this run's preferences are lost.
    if (Result saved = saveSettings(); !saved)
        showMessageText(this,
                        (saved.failure == Failure::settingNotStored
                             ? "Not every setting can be saved: "
                             : "The settings can't be saved: ") +
                            failureText(saved) + ".",
                        0, QMessageBox::Ok);
    help.closeGuide();
    event->accept();
}

void MainWindow::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    if (list) list->setFocus(Qt::OtherFocusReason);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // New colours or a new locale: the pictures are recoloured and the dates reformatted.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange)
        loadListMetrics();
    // The first click on the label field may be what activates the window: the field
    // keeps the focus that click gave it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && list) {
        if (labelClick && labelClick->take())
            labelField->setFocus(Qt::MouseFocusReason);
        else
            list->setFocus(Qt::ActiveWindowFocusReason);
    }
}
