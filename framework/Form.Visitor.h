#pragma once
// Ready visitors that act on a form: show it, make it an MDI child, show it modally.

#include "framework/Patterns.VCL.h"

class TVisitor_FormShow : public TInterfacedObject, public IFormVisitor {
    QX_CLASS(TVisitor_FormShow, TInterfacedObject, IFormVisitor)
public:
    void Visit(TForm* form) override;
};

class TVisitor_FormSetMDIChild : public TInterfacedObject, public IFormVisitor {
    QX_CLASS(TVisitor_FormSetMDIChild, TInterfacedObject, IFormVisitor)
public:
    void Visit(TForm* form) override;
};

class TVisitor_FormShowModal : public TInterfacedObject, public IFormVisitor {
    QX_CLASS(TVisitor_FormShowModal, TInterfacedObject, IFormVisitor)
public:
    void Visit(TForm* form) override;
};

void InitializeFormVisitor();
