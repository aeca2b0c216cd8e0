#pragma once
// The Qt windows of the two saving dialogs, "Настройка компрессии JPEG" (TCompress) and
// "Настройка GIF" (TGifType), registered with the platform by their dialog names.
#include <QDialog>

class QButtonGroup;
class QLabel;
class QSlider;
class QSpinBox;

namespace kv {
class TCompress;
class TGifType;
} // namespace kv

namespace kv::ui {

class QtPlatform;

// The quality gauge and the spin box show the model's two positions; either one moved moves the
// other through the model. "Сохранить" accepts; Esc and the close box write nothing.
class CompressWindow : public QDialog {
    Q_OBJECT
  public:
    CompressWindow(TCompress& model, QWidget* parent = nullptr);
    QSlider* Gauge() const { return fGauge; }
    QSpinBox* UpDown() const { return fUpDown; }

  private:
    void ShowModel(); // model -> both controls, without echoing back
    TCompress& fModel;
    QSlider* fGauge = nullptr;
    QSpinBox* fUpDown = nullptr;
};

// The colour-count choice bound to the model, the model's information text, and "Сохранять".
class GifTypeWindow : public QDialog {
    Q_OBJECT
  public:
    GifTypeWindow(TGifType& model, QWidget* parent = nullptr);
    QButtonGroup* Choices() const { return fChoices; }
    QLabel* InfoPanel() const { return fInfo; }

  private:
    TGifType& fModel;
    QButtonGroup* fChoices = nullptr;
    QLabel* fInfo = nullptr;
};

void RegisterSaveDialogs(QtPlatform& platform);

} // namespace kv::ui
