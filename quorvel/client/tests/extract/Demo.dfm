object frmDemo: TfrmDemo
  Caption = 'Demo'
  object btnOK: TButton
    Caption = 'O''K'
    Hint =
      'Accept ' +
      'the changes'
  end
  object mnuSep: TMenuItem
    Caption = '-'
  end
  object lstItems: TListBox
    Items.Strings = (
      'One'
      'Two' +
      ' more'
      'Three')
  end
  object lvTables: TListView
    Columns = <
      item
        Caption = 'Table'
      end
      item
        Caption = 'Records'
      end>
  end
  object lblCode: TLabel
    Caption = 'Line'#13#10'break'
  end
end
