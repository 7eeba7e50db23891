#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "import/CsvImportPanelViewModel.h"

class AccountSelectorControl;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableView;

// The CSV import dialog's view: file and bank account, the format details with the column
// mapping and the live preview, the status block and the Import and Close buttons. Everything
// is bound to a CsvImportPanelViewModel; every text that comes from a statement file is shown as
// plain text (labels, cells, headers and tool tips), never as markup.
class CsvImportPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CsvImportPanel(QWidget *parent = nullptr);

    CsvImportPanelViewModel *DataContext() const { return _viewModel; }
    void SetDataContext(CsvImportPanelViewModel *viewModel);

    QSize sizeHint() const override;
    // The wrapping status texts would make the frame size the dialog by its minimum height.
    bool hasHeightForWidth() const override { return false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    QScrollArea *Scroller;
    QLineEdit *ImportCsvFilePathTextBox;
    QPushButton *ImportCsvBrowseButton;
    AccountSelectorControl *ImportCsvBankAccountSelector;
    QWidget *ProfileRow;
    QComboBox *ImportCsvProfileComboBox;
    QPushButton *ImportCsvDetailsToggleButton;
    QWidget *DetailsPanel;
    QComboBox *ImportCsvSeparatorComboBox;
    QLineEdit *ImportCsvDateFormatTextBox;
    QComboBox *ImportCsvDecimalMarkComboBox;
    QLineEdit *ImportCsvEncodingTextBox;
    QSpinBox *ImportCsvSkipLinesNumeric;
    QComboBox *ImportCsvColDateComboBox;
    QComboBox *ImportCsvColAmountComboBox;
    QComboBox *ImportCsvColNegAmountComboBox;
    QComboBox *ImportCsvColTextComboBox;
    QComboBox *ImportCsvColVoucherComboBox;
    QComboBox *ImportCsvColRecipientComboBox;
    QComboBox *ImportCsvDetailsProfileComboBox;
    QLineEdit *ImportCsvProfileNameTextBox;
    QPushButton *ImportCsvSaveProfileButton;
    QPlainTextEdit *ImportCsvHeaderTextBox;
    QLabel *PreviewPlaceholder;
    QTableView *ImportCsvPreviewTreeDataGrid;
    QLabel *ImportCsvStatusTextBlock;
    QLabel *ImportCsvStatusDetailTextBlock;
    QCheckBox *ImportCsvAutoSkipCheckBox;
    QPushButton *ImportCsvImportButton;
    QPushButton *ImportCsvCloseButton;

private:
    void Retranslate();
    QComboBox *ColumnCombo(CsvColumnRole role) const;
    void FillColumnCombo(CsvColumnRole role);
    void FillProfileCombo(QComboBox *combo);
    void FitPreviewColumns();

    QPointer<CsvImportPanelViewModel> _viewModel;
    QList<QPair<QWidget *, const char *>> _texts;
    QList<QPair<QGroupBox *, const char *>> _groups;
    QList<QMetaObject::Connection> _viewModelConnections;
    QWidget *_content = nullptr;
    QWidget *_bottom = nullptr;
};
