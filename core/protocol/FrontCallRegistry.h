#pragma once
// Dispatches the front calls of an application to built-in and extension modules.

class Controller;
class Node;

class FrontCallRegistry
{
public:
    explicit FrontCallRegistry(Controller* controller);
    void dispatch(Node* functionCall);

private:
    Controller* m_Controller;
};
