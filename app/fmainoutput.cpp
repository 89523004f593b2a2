// FMainOutput: the Step 3 page. Writes its controls into the engine's output
// settings (holding their lock only while fields are stored), builds the
// example name into its own buffer, and edits the file-name template with the
// keyword menu and the keyword removal.
#include "fmainoutput.h"

#include "appsettings.h"
#include "dialogs.h"
#include "finputcounter.h"
#include "finputdatetime.h"
#include "image/sn_image.h"
#include "photobatch.h"
#include "ui_ufmainoutput.h"

#include <string.h>

#include <QEvent>
#include <QMenu>

namespace
{

// The combo box's items, by position; their texts are translated, so only
// the position says which format an item is.
const int k_format_ids[] = {SN_IMAGE_FORMAT_BMP, SN_IMAGE_FORMAT_GIF, SN_IMAGE_FORMAT_JPEG,
                            SN_IMAGE_FORMAT_PNG, SN_IMAGE_FORMAT_TIFF};
// Counts the entries in k_format_ids, so with five formats any combo index outside 0 to 4 is
// treated as no known format.
const int k_format_count = sizeof k_format_ids / sizeof k_format_ids[0];
// Index of SN_IMAGE_FORMAT_JPEG within k_format_ids; the constructor selects it as the starting
// format.
const int k_jpeg_item = 2;

// text in 8 bits, cut to the record's field without splitting a multi-byte
// character.
void copy_text(char *field, const QString &text)
{
    // The temporary QByteArray from toUtf8 lives until the end of this full expression, so the
    // pointer from constData stays valid for the whole copy.
    copy_utf8_text(field, OUTPUTCONFIG_TEXT_SIZE, text.toUtf8().constData());
}

} // namespace

FMainOutput::FMainOutput(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_ui(new Ui::UFMainOutput)
{
    // Stays an empty string until updateConfig writes an example name into it; with no engine it
    // never does.
    m_example[0] = '\0';
    // The format list sits in a plain widget of its own in the form, not
    // right in its group box: the skin's rule for the font of a group's
    // children would change its font as it is polished, and a combo box
    // builds its hidden popup on a change of font (3 million instructions of
    // every start, for a list not shown).
    m_ui->setupUi(this);
    m_ui->lbOverwriteWarn->setProperty("TextWarning", true);

    // Every control change below ends in updateConfig, so the engine's record follows the form one
    // edit at a time.
    connect(m_ui->btnFolder, &QPushButton::clicked, this, &FMainOutput::on_btnFolderClicked);
    connect(m_ui->edtFolder, &QLineEdit::textChanged, this, &FMainOutput::on_edtFolderTextChanged);
    connect(m_ui->chkUseSource, &QCheckBox::toggled, this, &FMainOutput::on_chkUseSourceToggled);
    connect(m_ui->chkRenameFile, &QCheckBox::toggled, this, &FMainOutput::on_chkRenameFileToggled);
    connect(m_ui->edtFileNameMask, &QLineEdit::textChanged, this,
            &FMainOutput::on_edtFileNameMaskTextChanged);
    connect(m_ui->btnFileNameMask, &QPushButton::clicked, this,
            &FMainOutput::on_btnFileNameMaskClicked);
    connect(m_ui->btnFileNameMaskRemove, &QPushButton::clicked, this,
            &FMainOutput::on_btnFileNameMaskRemoveClicked);
    connect(m_ui->cmbFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FMainOutput::on_cmbFormatCurrentIndexChanged);
    connect(m_ui->sbQuality, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &FMainOutput::on_sbQualityValueChanged);
    connect(m_ui->chkTransparent, &QCheckBox::toggled, this,
            &FMainOutput::on_chkTransparentToggled);
    connect(m_ui->chkKeepFormat, &QCheckBox::toggled, this, &FMainOutput::on_chkKeepFormatToggled);
    connect(m_ui->chkMultiPage, &QCheckBox::toggled, this, &FMainOutput::on_chkMultiPageToggled);
    connect(m_ui->chkKeepAttr, &QCheckBox::toggled, this, &FMainOutput::on_chkKeepAttrToggled);
    connect(m_ui->chkDelSource, &QCheckBox::toggled, this, &FMainOutput::on_chkDelSourceToggled);
    // The slider and the spin box drive each other; this does not loop, because setValue emits
    // valueChanged only when the value actually changes.
    connect(m_ui->sliderQuality, &QSlider::valueChanged, m_ui->sbQuality, &QSpinBox::setValue);
    connect(m_ui->sbQuality, QOverload<int>::of(&QSpinBox::valueChanged), m_ui->sliderQuality,
            &QSlider::setValue);

    // setupUi ran before the connections existed, so the form's starting check states never
    // reached the toggled handlers; their effects are applied here by hand.
    m_ui->lbOverwriteWarn->setVisible(m_ui->chkUseSource->isChecked());
    m_ui->edtPreview->setEnabled(false);
    bool rename = m_ui->chkRenameFile->isChecked();
    m_ui->edtFileNameMask->setEnabled(rename);
    m_ui->btnFileNameMask->setEnabled(rename);
    m_ui->btnFileNameMaskRemove->setEnabled(rename);

    photobatch_t *batch = photobatch_get_instance();
    // Without an engine, m_config stays null, and updateConfig and loadConfig then return at once.
    m_config = batch ? photobatch_get_outputconfig(batch) : nullptr;
    m_list = batch ? photobatch_get_fileman(batch) : nullptr;
    m_loading = false;

    // If this changes the index, its signal already runs updateConfig; the explicit call after it
    // covers the case where index 2 was already current and no signal fired.
    m_ui->cmbFormat->setCurrentIndex(k_jpeg_item);
    updateConfig();

    createMenu();

    // Hidden boxes still hold a checked state, and updateConfig still stores keep_source_format
    // from chkKeepFormat.
    m_ui->chkMultiPage->hide();
    m_ui->chkKeepFormat->hide();
}

FMainOutput::~FMainOutput()
{
    delete m_ui;
}

void FMainOutput::createMenu()
{
    // Parented to the page, so Qt deletes the menu and its actions along with it.
    m_menu = new QMenu(this);
    // Actions start with empty texts; retranslateMenu fills them, so the same code serves both
    // creation and a language change.
    m_actFilename = m_menu->addAction(QString());
    connect(m_actFilename, &QAction::triggered, this, &FMainOutput::onFilename);
    m_actFilefolder = m_menu->addAction(QString());
    connect(m_actFilefolder, &QAction::triggered, this, &FMainOutput::onFilefolder);
    m_actFileext = m_menu->addAction(QString());
    connect(m_actFileext, &QAction::triggered, this, &FMainOutput::onFileext);
    m_actCounter = m_menu->addAction(QString());
    connect(m_actCounter, &QAction::triggered, this, &FMainOutput::onCounter);
    m_actDatetime = m_menu->addAction(QString());
    connect(m_actDatetime, &QAction::triggered, this, &FMainOutput::onDatetime);
    retranslateMenu();
}

void FMainOutput::retranslateMenu()
{
    m_actFilename->setText(tr("Source File Name"));
    m_actFilefolder->setText(tr("Source Folder Name"));
    m_actFileext->setText(tr("Source Extension"));
    m_actCounter->setText(tr("Counter"));
    m_actDatetime->setText(tr("Data / Time"));
}

void FMainOutput::updateConfig()
{
    // While loadConfig is filling the controls, each setter fires a change signal. Storing then
    // would write a mix of new and old control values over fields that are not loaded yet.
    if (m_loading || !m_config)
        return;

    int item = m_ui->cmbFormat->currentIndex();
    // currentIndex is -1 when loadConfig found no matching format. The record's format and the
    // enabled state of quality and transparency are then left as they were.
    bool known = item >= 0 && item < k_format_count;
    if (known) {
        int id = k_format_ids[item];
        // For example, PNG at index 3 disables quality and enables transparency, while BMP turns
        // both off.
        bool quality = id == SN_IMAGE_FORMAT_JPEG;
        m_ui->sliderQuality->setEnabled(quality);
        m_ui->sbQuality->setEnabled(quality);
        m_ui->chkTransparent->setEnabled(id != SN_IMAGE_FORMAT_BMP && id != SN_IMAGE_FORMAT_JPEG);
    }

    // Everything is read from the controls first, so that the lock covers
    // plain stores and nothing else.
    outputconfig_t fields;
    copy_text(fields.output_folder, m_ui->edtFolder->text());
    // With renaming off, the template is stored empty. loadConfig reads an empty template back as
    // renaming off, so the checkbox round-trips through that emptiness.
    copy_text(fields.filename_template,
              m_ui->chkRenameFile->isChecked() ? m_ui->edtFileNameMask->text() : QString());
    fields.use_source_folder = m_ui->chkUseSource->isChecked() ? 1 : 0;
    // Taken from the spin box; the slider mirrors it.
    fields.quality = m_ui->sbQuality->value();
    fields.transparent = m_ui->chkTransparent->isChecked() ? 1 : 0;
    fields.keep_source_format = m_ui->chkKeepFormat->isChecked() ? 1 : 0;
    fields.keep_attribute = m_ui->chkKeepAttr->isChecked() ? 1 : 0;
    fields.delete_source = m_ui->chkDelSource->isChecked() ? 1 : 0;

    // Nothing between lock and unlock can return or call back into the form, so the unlock is
    // always reached.
    outputconfig_lock(m_config);
    if (known)
        m_config->format = k_format_ids[item];
    memcpy(m_config->output_folder, fields.output_folder, sizeof fields.output_folder);
    m_config->use_source_folder = fields.use_source_folder;
    memcpy(m_config->filename_template, fields.filename_template, sizeof fields.filename_template);
    m_config->quality = fields.quality;
    m_config->transparent = fields.transparent;
    m_config->keep_source_format = fields.keep_source_format;
    m_config->keep_attribute = fields.keep_attribute;
    m_config->delete_source = fields.delete_source;
    outputconfig_unlock(m_config);

    QByteArray source;
    // If the list is empty, or its first entry cannot be fetched, source stays empty and the
    // example name is built without a source path.
    if (m_list && fileman_count(m_list) > 0) {
        if (fileman_item_t *first = fileman_get(m_list, 0))
            source = first->path;
    }
    const char *name =
        outputconfig_get_write_name(m_config, source.constData(), 0, m_example, sizeof m_example);
    // A null result from the engine clears the preview instead of keeping an older name.
    m_ui->edtPreview->setText(name ? QString::fromUtf8(name) : QString());
}

void FMainOutput::loadConfig()
{
    if (!m_config)
        return;
    outputconfig_t record;
    // When the copy fails, the controls keep their current values.
    if (outputconfig_copy(m_config, &record) != 0)
        return;
    // Forces termination so that fromUtf8 below cannot read past the fixed-size fields.
    record.output_folder[OUTPUTCONFIG_TEXT_SIZE - 1] = '\0';
    record.filename_template[OUTPUTCONFIG_TEXT_SIZE - 1] = '\0';

    m_loading = true;
    m_ui->edtFolder->setText(QString::fromUtf8(record.output_folder));
    m_ui->chkUseSource->setChecked(record.use_source_folder != 0);
    // The edit is enabled directly because toggled fires only on a change; if the box is already
    // in the target state, its handler would not run.
    if (record.filename_template[0] != '\0') {
        m_ui->edtFileNameMask->setEnabled(true);
        m_ui->edtFileNameMask->setText(QString::fromUtf8(record.filename_template));
        m_ui->chkRenameFile->setChecked(true);
    } else {
        m_ui->edtFileNameMask->setEnabled(false);
        m_ui->chkRenameFile->setChecked(false);
    }
    // Only the slider is set; the spin box follows through the mirror connection.
    m_ui->sliderQuality->setValue(record.quality);
    m_ui->chkTransparent->setChecked(record.transparent != 0);
    m_ui->chkKeepFormat->setChecked(record.keep_source_format != 0);
    m_ui->chkKeepAttr->setChecked(record.keep_attribute != 0);
    m_ui->chkDelSource->setChecked(record.delete_source != 0);
    int item = -1;
    // No break, so the last match wins. An unmatched format leaves item at -1, and the combo then
    // shows no selection.
    for (int i = 0; i < k_format_count; i++) {
        if (k_format_ids[i] == record.format)
            item = i;
    }
    m_ui->cmbFormat->setCurrentIndex(item);
    m_loading = false;

    // One store after every control holds its loaded value. It refreshes the enabled states and
    // the preview, and writes the record back.
    updateConfig();
}

void FMainOutput::setBusy(bool busy)
{
    // A run names and writes its files from these settings; they hold still
    // until it ends.
    m_ui->gpbFolder->setEnabled(!busy);
    m_ui->gpbNames->setEnabled(!busy);
    m_ui->gpbFormat->setEnabled(!busy);
    m_ui->gpbMisc->setEnabled(!busy);
}

void FMainOutput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void FMainOutput::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The keyword menu is built in code, not in the form, so retranslateUi does not reach it.
        m_ui->retranslateUi(this);
        retranslateMenu();
    }
}

void FMainOutput::on_btnFolderClicked()
{
    QString folder =
        Dialogs::getExistingDirectory(this, tr("Choose output folder"), QString(),
                                      QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog returns an empty string, which leaves the folder field untouched.
    if (!folder.isEmpty())
        m_ui->edtFolder->setText(folder);
}

void FMainOutput::on_edtFolderTextChanged(const QString &)
{
    updateConfig();
}

void FMainOutput::on_chkUseSourceToggled(bool checked)
{
    m_ui->lbOverwriteWarn->setVisible(checked);
    updateConfig();
}

void FMainOutput::on_chkRenameFileToggled(bool checked)
{
    m_ui->edtFileNameMask->setEnabled(checked);
    m_ui->btnFileNameMask->setEnabled(checked);
    // Turning renaming off also blocks the keyword insert and remove buttons, since the template
    // is no longer stored.
    m_ui->btnFileNameMaskRemove->setEnabled(checked);
    updateConfig();
}

void FMainOutput::on_edtFileNameMaskTextChanged(const QString &)
{
    updateConfig();
}

void FMainOutput::on_btnFileNameMaskClicked()
{
    QPushButton *button = m_ui->btnFileNameMask;
    // Maps the button's bottom-left corner to the screen, so the menu opens just below the button.
    m_menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void FMainOutput::on_btnFileNameMaskRemoveClicked()
{
    QLineEdit *edit = m_ui->edtFileNameMask;
    QString t = edit->text();
    int c = edit->cursorPosition();
    // A cursor just behind a keyword's '>' counts as inside it.
    if (c > 0 && t.at(c - 1) == QLatin1Char('>'))
        c--;
    // Given "a<Filename>b" with the cursor at 5: a is -1 and b is 10, then m is 1 and d is -1. The
    // code removes 10 characters from index 1, leaving "ab" with the cursor at 1.
    int a = t.indexOf(QLatin1Char('<'), c);
    int b = t.indexOf(QLatin1Char('>'), c);
    // A '<' ahead of the next '>' means the cursor sits between keywords, and that '>' belongs to
    // a later one, so nothing is removed.
    if (a >= 0 && a < b)
        b = -1;
    // lastIndexOf(x, -1) would search the whole text: nothing lies before 0.
    int d = c > 0 ? t.lastIndexOf(QLatin1Char('>'), c - 1) : -1;
    int m = c > 0 ? t.lastIndexOf(QLatin1Char('<'), c - 1) : -1;
    // The nearest '<' behind the cursor must come after the nearest '>' behind it; otherwise the
    // cursor is not inside an open keyword.
    if (m >= 0 && m >= d && b >= 0) {
        t.remove(m, b - m + 1);
        // setText also emits textChanged, which runs updateConfig before the call below.
        edit->setText(t);
        edit->setCursorPosition(m);
    }
    updateConfig();
}

void FMainOutput::on_cmbFormatCurrentIndexChanged(int)
{
    updateConfig();
}

void FMainOutput::on_sbQualityValueChanged(int)
{
    updateConfig();
}

void FMainOutput::on_chkTransparentToggled(bool)
{
    updateConfig();
}

void FMainOutput::on_chkKeepFormatToggled(bool)
{
    updateConfig();
}

// No field in updateConfig comes from this box, so the call only restores the record and the
// preview.
void FMainOutput::on_chkMultiPageToggled(bool)
{
    updateConfig();
}

void FMainOutput::on_chkKeepAttrToggled(bool)
{
    updateConfig();
}

void FMainOutput::on_chkDelSourceToggled(bool)
{
    updateConfig();
}

void FMainOutput::onFilename()
{
    // QLineEdit::insert replaces any selection at the cursor. The textChanged signal that follows
    // stores the new template.
    m_ui->edtFileNameMask->insert(QStringLiteral("<Filename>"));
}

void FMainOutput::onFilefolder()
{
    m_ui->edtFileNameMask->insert(QStringLiteral("<Foldername>"));
}

void FMainOutput::onFileext()
{
    m_ui->edtFileNameMask->insert(QStringLiteral("<Extension>"));
}

void FMainOutput::onCounter()
{
    QString keyword;
    // The dialog writes its keyword through the pointer; on cancel, keyword is discarded and the
    // template is unchanged.
    FInputCounter dialog(&keyword, this);
    if (dialog.exec() == QDialog::Accepted)
        m_ui->edtFileNameMask->insert(keyword);
}

void FMainOutput::onDatetime()
{
    QString keyword;
    FInputDatetime dialog(&keyword, this);
    if (dialog.exec() == QDialog::Accepted)
        m_ui->edtFileNameMask->insert(keyword);
}
