#pragma once
// A window that takes no mouse or keyboard input for a while, menu bar and
// shortcuts included, while every control keeps its state and its look: how
// a disabled window behaves on the platform the forms were designed for.
// (Disabling a Qt widget greys it and everything in it instead.)

class QWidget;

namespace orvelin::platform {

class InputBlock {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock();
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

private:
    class Filter;
    Filter* filter_;
};

// Whether `window` takes input now (no InputBlock on it).
bool takesInput(const QWidget* window);

}  // namespace orvelin::platform
