/*
 * Builds the windows for the effect dialogs and for the effects catalog, and registers a factory
 * for each under the model's dialog name. EffectWindow creates one control per entry of the
 * model's control list. Each control reads its start value from the model and writes every change
 * back through SetControlValue. Preview and Cancel run the model's handlers inside Guarded.
 * BrowserWindow wraps the catalog view's double-click handler so its errors are reported, and it
 * restores that handler when the window is destroyed.
 */
#include "ui/effect_dialogs.h"

#include "ui/qt_platform.h"
#include "ui/thumbview_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <exception>

namespace kv::ui {

namespace {

// Runs a model handler; an error (the sharpen refusal, a file error) is shown like the event loop
// shows it, and the window stays open.
template <class Fn> bool Guarded(QtPlatform& platform, Fn&& fn) {
    // Only exceptions derived from std::exception are caught; the callers in this file ignore the
    // returned flag.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        platform.MessageBox(e.what(), TMsgButtons::Ok);
        return false;
    }
}

// An integer gauge bound to a model control, with its current value beside it.
QWidget* Gauge(QWidget* parent, const std::string& name, int lo, int hi, TEffectDialog& model) {
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QString::fromStdString(name));
    slider->setRange(lo, hi);
    const int value = int(model.ControlValue(name));
    // The slider gets its value before the connection is made, so setting the start value does not
    // write back into the model.
    slider->setValue(value);
    slider->setMinimumWidth(220);
    auto* number = new QLabel(QString::number(value), row);
    number->setMinimumWidth(32);
    // The handler holds the model by reference and the name by copy, and row is its context, so
    // the connection ends when the row is deleted.
    QObject::connect(slider, &QSlider::valueChanged, row, [&model, name, number](int v) {
        model.SetControlValue(name, v);
        number->setText(QString::number(v));
    });
    lay->addWidget(slider, 1);
    lay->addWidget(number);
    return row;
}

// The window of every effect dialog, built from the dialog's parameter table: an integer is a
// gauge, a flag a check box, a choice a list; controls are named like the model's fields. The
// settings sit on top (in a group box when the dialog has one), then "Просмотр", "OK", "Cancel".
// Esc and the title bar's close run "Cancel" (the restore) as well.
class EffectWindow : public QDialog {
  public:
    EffectWindow(TEffectDialog& model, QtPlatform& platform, QWidget* parent)
        : QDialog(parent), fModel(model), fPlatform(platform) {
        setObjectName(QString::fromStdString(model.DialogName()));
        setWindowTitle(Text(model.Caption()));
        auto* lay = new QVBoxLayout(this);
        QFormLayout* form = nullptr;
        if (!model.Group().empty()) {
            auto* group = new QGroupBox(Text(model.Group()), this);
            form = new QFormLayout(group);
            lay->addWidget(group);
        } else {
            form = new QFormLayout;
            lay->addLayout(form);
        }
        for (const TParamSpec* p : model.Controls()) {
            QWidget* control = Control(*p);
            // Flags and controls without a caption span the whole row; a flag's caption sits on
            // the check box itself.
            if (p->Kind == TParamKind::Flag || p->Caption.empty())
                form->addRow(control);
            else
                form->addRow(Text(p->Caption), control);
        }
        auto* buttons = new QHBoxLayout;
        auto* preview = new QPushButton(QString::fromUtf8("Просмотр"), this);
        preview->setObjectName("Preview");
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("OK");
        ok->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("Cancel");
        buttons->addWidget(preview);
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        connect(preview, &QPushButton::clicked, this,
                [this] { Guarded(fPlatform, [this] { fModel.PreviewClick(); }); });
        // OK only closes the window with Accepted, while Cancel goes through the overridden
        // reject.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    // The window closes even when CancelClick throws, because Guarded only reports the error.
    void reject() override {
        Guarded(fPlatform, [this] { fModel.CancelClick(); });
        QDialog::reject();
    }

  private:
    // Uses the view's size, not a terminator, so a view into a longer string converts correctly.
    static QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

    QWidget* Control(const TParamSpec& p) {
        // The handlers below keep their own copy of this name.
        const std::string name(p.Name);
        TEffectDialog& m = fModel;
        switch (p.Kind) {
        case TParamKind::Flag: {
            auto* box = new QCheckBox(Text(p.Caption), this);
            box->setObjectName(QString::fromStdString(name));
            box->setChecked(m.ControlValue(name) != 0);
            connect(box, &QCheckBox::toggled, this,
                    [&m, name](bool on) { m.SetControlValue(name, on ? 1 : 0); });
            return box;
        }
        case TParamKind::Choice: {
            auto* list = new QComboBox(this);
            list->setObjectName(QString::fromStdString(name));
            // Items cover Min to Max, so the list index is the value minus Min. With Min = 1 and a
            // model value of 2, index 1 is selected, and picking index 0 writes 1.
            for (int i = p.Min; i <= p.Max; ++i)
                list->addItem(Text(ListItem(p.Items, i)));
            // The current index is set before the connection exists, so the start value is not
            // written back.
            list->setCurrentIndex(int(m.ControlValue(name)) - p.Min);
            connect(list, &QComboBox::currentIndexChanged, this, [&m, name, lo = p.Min](int i) {
                // An index of -1 means nothing is selected, and it is not written to the model.
                if (i >= 0) m.SetControlValue(name, lo + i);
            });
            return list;
        }
        default:
            // Every kind other than a flag or a choice becomes a gauge.
            return Gauge(this, name, p.Min, p.Max, m);
        }
    }

    TEffectDialog& fModel;
    QtPlatform& fPlatform;
};

// The effects catalog: the nine samples as thumbnail buttons; a double click or "OK" applies the
// selected one.
class BrowserWindow : public QDialog {
  public:
    BrowserWindow(TBrowser& m, QtPlatform& p, QWidget* parent) : QDialog(parent), fModel(m), fPlatform(p) {
        setObjectName("TBrowser");
        setWindowTitle(QString::fromUtf8(TBrowser::kCaption));
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QString::fromUtf8(TBrowser::kLabel), this));
        auto* view = new ThumbviewWidget(m.FView, this);
        view->setObjectName("FView");
        view->setMinimumSize(420, 300);
        lay->addWidget(view, 1);
        auto* buttons = new QHBoxLayout;
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("OK");
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("Cancel");
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        // OKClick runs before the window closes, and the window is accepted even when OKClick
        // fails.
        connect(ok, &QPushButton::clicked, this, [this] {
            Guarded(fPlatform, [this] { fModel.OKClick(); });
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Lets the model close the window; Ok becomes Accepted and any other result becomes
        // Rejected.
        fModel.OnClose = [this](TModalResult r) { done(r == TModalResult::Ok ? Accepted : Rejected); };
        // Errors of a double click's apply are shown here rather than inside the grid's event.
        auto dbl = fModel.FView.OnDblClick;
        fModel.FView.OnDblClick = [this, dbl](int i) {
            Guarded(fPlatform, [&] {
                if (dbl) dbl(i);
            });
        };
        // The unwrapped handler is kept so the destructor can put it back.
        fDbl = std::move(dbl);
    }
    ~BrowserWindow() override {
        // Clearing OnClose and restoring the old handler leaves no callback pointing at the
        // deleted window.
        fModel.OnClose = nullptr;
        fModel.FView.OnDblClick = fDbl;
    }

  private:
    TBrowser& fModel;
    QtPlatform& fPlatform;
    std::function<void(int)> fDbl;
};

} // namespace

void RegisterEffectDialogs(QtPlatform& platform, TEffectCommands& commands) {
    // Every effect dialog gets the same EffectWindow factory under its own dialog name.
    for (TEffectDialog* dialog : commands.Dialogs())
        platform.RegisterDialog(dialog->DialogName(),
                                [&platform](TDialogModel& m, QWidget* parent) -> QDialog* {
                                    auto* model = dynamic_cast<TEffectDialog*>(&m);
                                    return model ? new EffectWindow(*model, platform, parent) : nullptr;
                                });
    platform.RegisterDialog(commands.Browser.DialogName(),
                            [&platform](TDialogModel& m, QWidget* parent) -> QDialog* {
                                auto* model = dynamic_cast<TBrowser*>(&m);
                                return model ? new BrowserWindow(*model, platform, parent) : nullptr;
                            });
}

} // namespace kv::ui
