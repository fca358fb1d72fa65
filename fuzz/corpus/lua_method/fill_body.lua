local l = form.list("loadDropDownList1")
l.count = 0
for i = 1, 5 do l.selection = i l.value = String(i) end
