<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AliasConfig</name>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1，第 %2 行：%3</translation>
    </message>
    <message>
        <source>The alias configuration file %1 does not exist</source>
        <translation>别名配置文件 %1 不存在</translation>
    </message>
    <message>
        <source>The alias configuration file %1 is a directory</source>
        <translation>别名配置文件 %1 是一个文件夹</translation>
    </message>
    <message>
        <source>The alias configuration file %1 cannot be read: %2</source>
        <translation>无法读取别名配置文件 %1：%2</translation>
    </message>
    <message>
        <source>alias &apos;%1&apos; has no path</source>
        <translation>别名“%1”没有路径</translation>
    </message>
    <message>
        <source>the line is not valid UTF-8 text</source>
        <translation>该行不是有效的 UTF-8 文本</translation>
    </message>
    <message>
        <source>alias &apos;%1&apos; is defined twice (first at line %2)</source>
        <translation>别名“%1”定义了两次（第一次在第 %2 行）</translation>
    </message>
    <message>
        <source>key &apos;%1&apos; is outside any [alias] section</source>
        <translation>键“%1”不在任何 [别名] 节中</translation>
    </message>
    <message>
        <source>key &apos;driver&apos; is set twice in alias &apos;%1&apos;</source>
        <translation>别名“%1”中的键“driver”设置了两次</translation>
    </message>
    <message>
        <source>the path of alias &apos;%1&apos; is empty</source>
        <translation>别名“%1”的路径为空</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos; in alias &apos;%2&apos;; the keys are driver and path</source>
        <translation>别名“%2”中的键“%1”未知；可用的键是 driver 和 path</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; is not defined in the alias configuration file %2</source>
        <translation>别名“%1”未在别名配置文件 %2 中定义</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be an alias name in %2</source>
        <translation>“%1”不能用作 %2 中的别名</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be written as the path of alias &apos;%2&apos; in %3</source>
        <translation>“%1”不能作为别名“%2”的路径写入 %3</translation>
    </message>
    <message>
        <source>Cannot create the folder %1 for the alias configuration file %2</source>
        <translation>无法为别名配置文件 %2 创建文件夹 %1</translation>
    </message>
    <message>
        <source>Cannot write the alias configuration file %1: %2</source>
        <translation>无法写入别名配置文件 %1：%2</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos; in alias &apos;%2&apos;; the keys of a postgresql alias are driver, %3</source>
        <translation>别名“%2”中的键“%1”未知；postgresql 别名的键是 driver、%3</translation>
    </message>
    <message>
        <source>alias &apos;%1&apos; has a password; %2</source>
        <translation>别名“%1”含有密码；%2</translation>
    </message>
    <message>
        <source>key &apos;%1&apos; is set twice in alias &apos;%2&apos;</source>
        <translation>别名“%2”中的键“%1”设置了两次</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be written as the %2 of alias &apos;%3&apos; in %4</source>
        <translation>“%1”不能作为别名“%3”的 %2 写入 %4</translation>
    </message>
    <message>
        <source>Cannot set alias &apos;%1&apos; in %2: %3</source>
        <translation>无法在 %2 中设置别名“%1”：%3</translation>
    </message>
    <message>
        <source>The alias configuration file %1 is not a regular file (it is a named pipe, a device or a socket); it is read only from a plain file</source>
        <translation>别名配置文件 %1 不是普通文件（而是命名管道、设备或套接字）；配置只从普通文件读取</translation>
    </message>
    <message>
        <source>The alias configuration file %1 holds %2 bytes; an alias configuration holds at most %3</source>
        <translation>别名配置文件 %1 有 %2 字节；别名配置最多 %3 字节</translation>
    </message>
    <message>
        <source>the alias name is empty</source>
        <translation>别名为空</translation>
    </message>
    <message>
        <source>the line is malformed; expected [alias], key=value or a comment</source>
        <translation>此行格式错误；应为 [别名]、键=值或注释</translation>
    </message>
    <message>
        <source>unknown driver &apos;%1&apos; for alias &apos;%2&apos;; the drivers are %3</source>
        <translation>别名“%2”的驱动程序“%1”未知；驱动程序是 %3</translation>
    </message>
</context>
<context>
    <name>BuildProgressWindow</name>
    <message>
        <source>Laying the report out: %1 rows read.</source>
        <translation>正在排版报表：已读取 %1 行。</translation>
    </message>
    <message>
        <source>Print preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source>Printing the page: %1 elements.</source>
        <translation>正在生成页面：已完成 %1 个元素。</translation>
    </message>
    <message>
        <source>Printing the page: %1 of %2 elements.</source>
        <translation>正在生成页面：%1 / %2 个元素。</translation>
    </message>
    <message>
        <source>Stop (Esc)</source>
        <translation>停止 (Esc)</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>正在停止...</translation>
    </message>
</context>
<context>
    <name>Connection</name>
    <message>
        <source>Cannot open the database file %1: %2</source>
        <translation>无法打开数据库文件 %1：%2</translation>
    </message>
    <message>
        <source>%1 in the database file %2: %3</source>
        <translation>数据库文件 %2 中%1：%3</translation>
    </message>
</context>
<context>
    <name>Credentials</name>
    <message>
        <source>the password file %1 is ignored because other users may read it; &quot;chmod 600 %1&quot; fixes that</source>
        <translation>密码文件 %1 因其他用户可以读取而被忽略；执行“chmod 600 %1”即可修复</translation>
    </message>
</context>
<context>
    <name>DBGrid</name>
    <message>
        <source>the number %1</source>
        <translation>数字 %1</translation>
    </message>
    <message>
        <source>a real number</source>
        <translation>实数</translation>
    </message>
    <message>
        <source>text that is not valid UTF-8</source>
        <translation>不是有效 UTF-8 的文本</translation>
    </message>
    <message>
        <source>a blob</source>
        <translation>二进制数据</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>whole numbers</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>True or False</source>
        <translation>True 或 False</translation>
    </message>
    <message>
        <source>The database holds %1 here, where this field takes %2. It is shown as stored and stays as it is unless you type over it.</source>
        <translation>数据库在此处存放的是%1，而该字段接受%2。它按存储的原样显示，除非您输入新值，否则保持不变。</translation>
    </message>
</context>
<context>
    <name>Description</name>
    <message>
        <source>the window is a %1, not a %2</source>
        <translation>窗口是 %1，而不是 %2</translation>
    </message>
    <message>
        <source>, property &apos;%1&apos;</source>
        <translation>，属性“%1”</translation>
    </message>
    <message>
        <source>%1: %2 (%3, line %4)</source>
        <translation>%1：%2（%3，第 %4 行）</translation>
    </message>
    <message>
        <source>a component of this name is already declared</source>
        <translation>已声明同名的组件</translation>
    </message>
    <message>
        <source>unknown class &apos;%1&apos;</source>
        <translation>未知的类“%1”</translation>
    </message>
    <message>
        <source>unknown component &apos;%1&apos;</source>
        <translation>未知的组件“%1”</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a list of items</source>
        <translation>“%1”不是项目列表</translation>
    </message>
    <message>
        <source>item %1 of &apos;%2&apos; comes before item %3</source>
        <translation>“%2”的第 %1 项出现在第 %3 项之前</translation>
    </message>
    <message>
        <source>an item of &apos;%1&apos; is set through its properties</source>
        <translation>“%1”的项目须通过其属性设置</translation>
    </message>
    <message>
        <source>unknown property</source>
        <translation>未知的属性</translation>
    </message>
    <message>
        <source>the property cannot be set</source>
        <translation>该属性不能设置</translation>
    </message>
    <message>
        <source>the value does not fit the property</source>
        <translation>该值不适合此属性</translation>
    </message>
    <message>
        <source>unknown property &apos;%1&apos;</source>
        <translation>未知的属性“%1”</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no properties of its own</source>
        <translation>“%1”没有自己的属性</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not set</source>
        <translation>“%1”未设置</translation>
    </message>
    <message>
        <source>expected %1</source>
        <translation>应为%1</translation>
    </message>
    <message>
        <source>the name of a handler</source>
        <translation>处理程序的名称</translation>
    </message>
    <message>
        <source>unknown handler &apos;%1&apos;</source>
        <translation>未知的处理程序“%1”</translation>
    </message>
    <message>
        <source>a set such as [%1]</source>
        <translation>集合，例如 [%1]</translation>
    </message>
    <message>
        <source>unknown value &apos;%1&apos;</source>
        <translation>未知的值“%1”</translation>
    </message>
    <message>
        <source>a name such as %1</source>
        <translation>名称，例如 %1</translation>
    </message>
    <message>
        <source>the name of a component</source>
        <translation>组件的名称</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a %2, not a %3</source>
        <translation>“%1”是 %2，而不是 %3</translation>
    </message>
    <message>
        <source>True or False</source>
        <translation>True 或 False</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>%1 is out of range</source>
        <translation>%1 超出范围</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>a string in double quotes</source>
        <translation>双引号中的字符串</translation>
    </message>
    <message>
        <source>a list of strings</source>
        <translation>字符串列表</translation>
    </message>
    <message>
        <source>a list of numbers</source>
        <translation>数字列表</translation>
    </message>
    <message>
        <source>a property of type %1 cannot be set from a description</source>
        <translation>类型为 %1 的属性不能从描述中设置</translation>
    </message>
    <message>
        <source>The description of %1 cannot be read from %2: %3</source>
        <translation>无法从 %2 读取 %1 的描述：%3</translation>
    </message>
    <message>
        <source>%1, line %2: %3</source>
        <translation>%1，第 %2 行：%3</translation>
    </message>
    <message>
        <source>expected &apos;%1&apos; after %2</source>
        <translation>%2 之后应为“%1”</translation>
    </message>
    <message>
        <source>expected a value</source>
        <translation>应为一个值</translation>
    </message>
    <message>
        <source>a name in the set</source>
        <translation>集合中的名称</translation>
    </message>
    <message>
        <source>the names of a set</source>
        <translation>集合的名称</translation>
    </message>
    <message>
        <source>lists hold plain values only</source>
        <translation>列表只能包含简单值</translation>
    </message>
    <message>
        <source>the values of a list</source>
        <translation>列表的值</translation>
    </message>
    <message>
        <source>a value</source>
        <translation>一个值</translation>
    </message>
    <message>
        <source>the string is not closed</source>
        <translation>字符串未结束</translation>
    </message>
    <message>
        <source>unknown escape &apos;\%1&apos; in a string</source>
        <translation>字符串中有未知的转义“\%1”</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number that fits</source>
        <translation>“%1”不是范围内的数字</translation>
    </message>
    <message>
        <source>%1: the file is not valid UTF-8 text</source>
        <translation>%1：该文件不是有效的 UTF-8 文本</translation>
    </message>
    <message>
        <source>a component name</source>
        <translation>组件名称</translation>
    </message>
    <message>
        <source>a class name after &apos;:&apos;</source>
        <translation>“:”之后的类名</translation>
    </message>
    <message>
        <source>a property name after &apos;.&apos;</source>
        <translation>“.”之后的属性名</translation>
    </message>
    <message>
        <source>an item index counts from 1</source>
        <translation>项目索引从 1 开始</translation>
    </message>
    <message>
        <source>the item index</source>
        <translation>项目索引</translation>
    </message>
    <message>
        <source>&apos;%1.%2&apos;</source>
        <translation>“%1.%2”</translation>
    </message>
    <message>
        <source>expected &apos;: Class&apos; or &apos;.Property = value&apos; after &apos;%1&apos;</source>
        <translation>“%1”之后应为“: 类”或“.属性 = 值”</translation>
    </message>
    <message>
        <source>unexpected text at the end of the line</source>
        <translation>行尾有多余的文本</translation>
    </message>
    <message>
        <source>%1: the description must start with the window&apos;s own line, &apos;Name : Class&apos;</source>
        <translation>%1：描述必须以窗口自身的行“名称 : 类”开头</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Application Error</source>
        <translation>应用程序错误</translation>
    </message>
</context>
<context>
    <name>DriverRegistry</name>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 和 %2</translation>
    </message>
</context>
<context>
    <name>Exception</name>
    <message>
        <source>.</source>
        <translation>。</translation>
    </message>
</context>
<context>
    <name>Guarded</name>
    <message>
        <source>An unknown error occurred</source>
        <translation>发生了未知错误</translation>
    </message>
</context>
<context>
    <name>Keyring</name>
    <message>
        <source>reportpad: password of user %1 for alias %2</source>
        <translation>reportpad：别名 %2 的用户 %1 的密码</translation>
    </message>
    <message>
        <source>no keyring service runs on this desktop</source>
        <translation>此桌面上没有运行密钥环服务</translation>
    </message>
    <message>
        <source>the keyring refused: %1</source>
        <translation>密钥环拒绝了请求：%1</translation>
    </message>
</context>
<context>
    <name>ModuleLibrary</name>
    <message>
        <source>the file is missing</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>it cannot be loaded (%1)</source>
        <translation>无法加载（%1）</translation>
    </message>
    <message>
        <source>it has no entry point %1</source>
        <translation>其中没有入口 %1</translation>
    </message>
</context>
<context>
    <name>PdfTextLayer</name>
    <message>
        <source>its text could not be given the characters drawn (%1)</source>
        <translation>无法为其文本配上所绘制的字符（%1）</translation>
    </message>
</context>
<context>
    <name>PgConnection</name>
    <message>
        <source>Cannot connect to the PostgreSQL server of alias &apos;%1&apos;: out of memory</source>
        <translation>无法连接别名“%1”的 PostgreSQL 服务器：内存不足</translation>
    </message>
    <message>
        <source>host %1, port %2</source>
        <translation>主机 %1，端口 %2</translation>
    </message>
    <message>
        <source>The connection settings of alias &apos;%1&apos; cannot be used: %2</source>
        <translation>别名“%1”的连接设置无法使用：%2</translation>
    </message>
    <message>
        <source>Cannot reach the PostgreSQL server of alias &apos;%1&apos; at %2: %3</source>
        <translation>无法访问位于 %2 的别名“%1”的 PostgreSQL 服务器：%3</translation>
    </message>
    <message>
        <source>The PostgreSQL server of alias &apos;%1&apos; at %2 refused user &apos;%3&apos;: the password is wrong or there is no such user</source>
        <translation>位于 %2 的别名“%1”的 PostgreSQL 服务器拒绝了用户“%3”：密码错误或没有此用户</translation>
    </message>
    <message>
        <source>The PostgreSQL server of alias &apos;%1&apos; at %2 refused user &apos;%3&apos;: %4</source>
        <translation>位于 %2 的别名“%1”的 PostgreSQL 服务器拒绝了用户“%3”：%4</translation>
    </message>
    <message>
        <source>Cannot run &quot;%1&quot;</source>
        <translation>无法执行语句“%1”</translation>
    </message>
    <message>
        <source>Cannot prepare &quot;%1&quot;</source>
        <translation>无法准备语句“%1”</translation>
    </message>
    <message>
        <source>Cannot run the prepared statement %1</source>
        <translation>无法执行预备语句 %1</translation>
    </message>
    <message>
        <source>Cannot quote the name &apos;%1&apos; for alias &apos;%2&apos;: %3</source>
        <translation>无法为别名“%2”引用名称“%1”：%3</translation>
    </message>
    <message>
        <source>%1 on alias &apos;%2&apos;: the connection to the PostgreSQL server at host %3, port %4 was lost (%5)</source>
        <translation>别名“%2”上%1：与主机 %3、端口 %4 上的 PostgreSQL 服务器的连接已断开（%5）</translation>
    </message>
    <message>
        <source>%1 on alias &apos;%2&apos;: another workstation holds a lock on the data, and after waiting %3 seconds for it this one gave up; try again when the other has finished</source>
        <translation>别名“%2”上%1：另一台工作站锁定了这些数据，本机等待 %3 秒后已放弃；请在对方完成后重试</translation>
    </message>
    <message>
        <source>%1 on alias &apos;%2&apos;: the server cancelled the statement (%3)</source>
        <translation>别名“%2”上%1：服务器取消了该语句（%3）</translation>
    </message>
    <message>
        <source>%1 on alias &apos;%2&apos;: %3</source>
        <translation>别名“%2”上%1：%3</translation>
    </message>
    <message>
        <source>Cannot commit on alias &apos;%1&apos;: an earlier statement of the transaction failed, so the server rolled it back</source>
        <translation>无法在别名“%1”上提交：事务中先前的语句失败，服务器已回滚该事务</translation>
    </message>
    <message>
        <source>%1 on alias &apos;%2&apos;: value $%3 holds a NUL character, which the PostgreSQL server cannot keep in text</source>
        <translation>%1（别名“%2”）：值 $%3 含有 NUL 字符，PostgreSQL 服务器无法在文本中保存它</translation>
    </message>
    <message>
        <source>The PostgreSQL server of alias &apos;%1&apos; at %2 has no database &apos;%3&apos;; the alias&apos;s dbname (or the user&apos;s name, when it gives none) must name a database there</source>
        <translation>别名“%1”的 PostgreSQL 服务器（%2）上没有数据库“%3”；别名的 dbname（未给出时为用户名）必须是该服务器上的数据库</translation>
    </message>
    <message>
        <source>No PostgreSQL server of alias &apos;%1&apos; (host %2, port %3) takes changes now: each one that answered is read-only (a standby, or a server that came back as one)</source>
        <translation>别名“%1”的 PostgreSQL 服务器（主机 %2，端口 %3）现在都不接受更改：每台应答的服务器都是只读的（备用服务器，或恢复后成为备用的服务器）</translation>
    </message>
    <message>
        <source>The PostgreSQL server of alias &apos;%1&apos; at %2 asks for a password for user &apos;%3&apos;, and none was found; put it in ~/.pgpass (or the file PGPASSFILE names) or in the keyring with &quot;reportpad-db password %1&quot;</source>
        <translation>位于 %2 的别名“%1”的 PostgreSQL 服务器要求用户“%3”的密码，但没有找到；请将密码放入 ~/.pgpass（或 PGPASSFILE 指定的文件），或用“reportpad-db password %1”存入密钥环</translation>
    </message>
    <message>
        <source>; %1</source>
        <translation>；%1</translation>
    </message>
</context>
<context>
    <name>PgDatabase</name>
    <message>
        <source>the PostgreSQL database %1</source>
        <translation>PostgreSQL 数据库 %1</translation>
    </message>
    <message>
        <source>Schema &apos;%1&apos; does not exist in the PostgreSQL database %2 of alias &apos;%3&apos;; create it on the server first, or name another with schema=</source>
        <translation>别名“%3”的 PostgreSQL 数据库 %2 中不存在模式“%1”；请先在服务器上创建它，或用 schema= 指定其他模式</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; names the PostgreSQL database %2, which has table %3 already; nothing was changed.</source>
        <translation>别名“%1”指向 PostgreSQL 数据库 %2，其中已有表 %3；未做任何更改。</translation>
    </message>
    <message>
        <source>Created table %1 with %2 sample rows in the PostgreSQL database %3 of alias &apos;%4&apos;.</source>
        <translation>已在别名“%4”的 PostgreSQL 数据库 %3 中创建表 %1，含 %2 条示例记录。</translation>
    </message>
    <message>
        <source>Every change to it, by any program, shows in open windows within a second.</source>
        <translation>任何程序对它的每一次更改都会在一秒之内显示在打开的窗口中。</translation>
    </message>
    <message>
        <source>Table %1 does not exist in schema &apos;%2&apos; of the PostgreSQL database %3 of alias &apos;%4&apos;; nothing was changed</source>
        <translation>别名“%4”的 PostgreSQL 数据库 %3 的模式“%2”中没有表 %1；未做任何更改</translation>
    </message>
    <message>
        <source>Removed the trigger from table %1 in the PostgreSQL database %2 of alias &apos;%3&apos;: changes made by other programs than reportpad show at the next re-read only.</source>
        <translation>已从别名“%3”的 PostgreSQL 数据库 %2 中的表 %1 移除触发器：reportpad 以外的程序所做的更改只在下一次重新读取时显示。</translation>
    </message>
    <message>
        <source>Table %1 in the PostgreSQL database %2 of alias &apos;%3&apos; now tells open windows of every change, by any program, within a second.</source>
        <translation>别名“%3”的 PostgreSQL 数据库 %2 中的表 %1 现在会在一秒之内把任何程序的每一次更改告知打开的窗口。</translation>
    </message>
    <message>
        <source>User &apos;%1&apos; may not add a trigger to table %2 in the PostgreSQL database of alias &apos;%3&apos;: that takes the TRIGGER right on the table (or owning it) and the CREATE right on schema &apos;%4&apos;. Until someone who has them runs &quot;reportpad-db watch %3&quot;, changes made by other programs than reportpad show at the next re-read only.</source>
        <translation>用户“%1”无权为别名“%3”的 PostgreSQL 数据库中的表 %2 添加触发器：这需要该表的 TRIGGER 权限（或拥有该表）以及模式“%4”的 CREATE 权限。在具有这些权限的人运行“reportpad-db watch %3”之前，reportpad 以外的程序所做的更改只在下一次重新读取时显示。</translation>
    </message>
    <message>
        <source>Alias &apos;%1&apos; names a PostgreSQL database, but the PostgreSQL driver %2 cannot be used: %3</source>
        <translation>别名“%1”指向 PostgreSQL 数据库，但无法使用 PostgreSQL 驱动 %2：%3</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>驱动器</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>ReportOutput</name>
    <message>
        <source>Report</source>
        <translation>报表</translation>
    </message>
    <message>
        <source>Printing on %1 could not start.</source>
        <translation>无法在 %1 上开始打印。</translation>
    </message>
    <message>
        <source>The PDF file %1 cannot be written.</source>
        <translation>无法写入 PDF 文件 %1。</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be finished.</source>
        <translation>无法完成 PDF 文件 %1。</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be finished: %2.</source>
        <translation>无法完成 PDF 文件 %1：%2。</translation>
    </message>
    <message>
        <source>The PDF file %1 could not be written: %2.</source>
        <translation>无法写入 PDF 文件 %1：%2。</translation>
    </message>
    <message>
        <source>The printed PDF file %1 cannot be read: %2.</source>
        <translation>无法读取打印出的 PDF 文件 %1：%2。</translation>
    </message>
    <message>
        <source>The PDF file %1 cannot be written: %2.</source>
        <translation>无法写入 PDF 文件 %1：%2。</translation>
    </message>
    <message>
        <source>The PDF file %1 cannot be written: the PDF text module %2 cannot be used: %3.</source>
        <translation>无法写入 PDF 文件 %1：无法使用 PDF 文字模块 %2：%3。</translation>
    </message>
</context>
<context>
    <name>RunProgram</name>
    <message>
        <source>reportpad: the error box could not be shown
</source>
        <translation>reportpad：无法显示错误框
</translation>
    </message>
    <message>
        <source>Exception %1 in module %2 at %3.
%4</source>
        <translation>模块 %2 中地址 %3 处发生异常 %1。
%4</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>SQLite</name>
    <message>
        <source>SQL logic error</source>
        <translation>SQL 逻辑错误</translation>
    </message>
    <message>
        <source>access permission denied</source>
        <translation>访问权限被拒绝</translation>
    </message>
    <message>
        <source>query aborted</source>
        <translation>查询已中止</translation>
    </message>
    <message>
        <source>database is locked</source>
        <translation>数据库已被锁定</translation>
    </message>
    <message>
        <source>database table is locked</source>
        <translation>数据库表已被锁定</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>attempt to write a readonly database</source>
        <translation>试图写入只读数据库</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>disk I/O error</source>
        <translation>磁盘 I/O 错误</translation>
    </message>
    <message>
        <source>database disk image is malformed</source>
        <translation>数据库磁盘映像已损坏</translation>
    </message>
    <message>
        <source>unknown operation</source>
        <translation>未知的操作</translation>
    </message>
    <message>
        <source>database or disk is full</source>
        <translation>数据库或磁盘已满</translation>
    </message>
    <message>
        <source>unable to open database file</source>
        <translation>无法打开数据库文件</translation>
    </message>
    <message>
        <source>locking protocol</source>
        <translation>锁定协议错误</translation>
    </message>
    <message>
        <source>database schema has changed</source>
        <translation>数据库结构已更改</translation>
    </message>
    <message>
        <source>string or blob too big</source>
        <translation>字符串或 BLOB 过大</translation>
    </message>
    <message>
        <source>constraint failed</source>
        <translation>违反约束</translation>
    </message>
    <message>
        <source>datatype mismatch</source>
        <translation>数据类型不匹配</translation>
    </message>
    <message>
        <source>bad parameter or other API misuse</source>
        <translation>参数错误或 API 使用不当</translation>
    </message>
    <message>
        <source>large file support is disabled</source>
        <translation>未启用大文件支持</translation>
    </message>
    <message>
        <source>authorization denied</source>
        <translation>授权被拒绝</translation>
    </message>
    <message>
        <source>column index out of range</source>
        <translation>列索引超出范围</translation>
    </message>
    <message>
        <source>file is not a database</source>
        <translation>文件不是数据库</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>ServerSettings</name>
    <message>
        <source>the %1 of alias &apos;%2&apos; is empty</source>
        <translation>别名“%2”的 %1 为空</translation>
    </message>
    <message>
        <source>the port &apos;%1&apos; of alias &apos;%2&apos; is not a number from 1 to 65535</source>
        <translation>别名“%2”的端口“%1”不是 1 到 65535 之间的数字</translation>
    </message>
    <message>
        <source>the sslmode &apos;%1&apos; of alias &apos;%2&apos; is not one of %3</source>
        <translation>别名“%2”的 sslmode“%1”不是 %3 之一</translation>
    </message>
    <message>
        <source>no password is kept in the alias configuration; put it in ~/.pgpass (or the file PGPASSFILE names), where the PostgreSQL client library finds it</source>
        <translation>别名配置中不保存密码；请将密码放入 ~/.pgpass（或 PGPASSFILE 指定的文件），PostgreSQL 客户端库会在那里找到它</translation>
    </message>
    <message>
        <source>the target_session_attrs &apos;%1&apos; of alias &apos;%2&apos; is not one of %3</source>
        <translation>别名“%2”的 target_session_attrs“%1”不是 %3 之一</translation>
    </message>
</context>
<context>
    <name>SqliteDatabase</name>
    <message>
        <source>the database file %1</source>
        <translation>数据库文件 %1</translation>
    </message>
</context>
<context>
    <name>SqliteProblem</name>
    <message>
        <source>table &apos;%1&apos; in %2</source>
        <translation>%2 中的表“%1”</translation>
    </message>
    <message>
        <source>%1 refuses the values: they break its rule %2 (a CHECK constraint)</source>
        <translation>%1拒绝这些值：它们违反了规则 %2（CHECK 约束）</translation>
    </message>
    <message>
        <source>%1 already has a row with the same value in field %2, which must be unique</source>
        <translation>%1中已有一行在字段 %2 中具有相同的值，而该字段必须唯一</translation>
    </message>
    <message>
        <source>%1 already has a row with the same values in fields %2, which together must be unique</source>
        <translation>%1中已有一行在字段 %2 中具有相同的值，而这些字段合起来必须唯一</translation>
    </message>
    <message>
        <source>field %1 of %2 must have a value</source>
        <translation>%2的字段 %1 必须有值</translation>
    </message>
    <message>
        <source>a trigger of %1 refused the change: %2</source>
        <translation>%1的触发器拒绝了此更改：%2</translation>
    </message>
    <message>
        <source>%1 refuses the change: a value refers to a row that does not exist, or a row that others refer to would go</source>
        <translation>%1拒绝此更改：某个值引用了不存在的行，或其他行引用的行将被删除</translation>
    </message>
    <message>
        <source>%1 refuses the change: %2</source>
        <translation>%1拒绝此更改：%2</translation>
    </message>
    <message>
        <source>work on %1 ran longer than %2 seconds and was stopped, with nothing changed (a trigger or a computed column of the table may be doing endless work)</source>
        <translation>对%1的操作超过 %2 秒，已被中止，未做任何更改（该表的触发器或计算列可能在做无尽的工作）</translation>
    </message>
    <message>
        <source>%1 is damaged (SQLite finds it malformed) and cannot be used; restore the file from a backup</source>
        <translation>%1已损坏（SQLite 认为其格式错误），无法使用；请从备份恢复该文件</translation>
    </message>
    <message>
        <source>%1 cannot grow: the disk is full</source>
        <translation>%1无法增大：磁盘已满</translation>
    </message>
    <message>
        <source>%1 could not be read or written: the disk reported an error</source>
        <translation>无法读写%1：磁盘报告了错误</translation>
    </message>
    <message>
        <source>%1 cannot be written</source>
        <translation>无法写入%1</translation>
    </message>
    <message>
        <source>there is not enough memory to work on %1</source>
        <translation>内存不足，无法操作%1</translation>
    </message>
    <message>
        <source>a value in %1 is longer than this program reads or writes (a computed column may be making it)</source>
        <translation>%1中的某个值超过了本程序可读写的长度（可能由计算列生成）</translation>
    </message>
    <message>
        <source>%1 has more columns than SQLite reads at once (at most %2)</source>
        <translation>%1的列数超过了 SQLite 一次能读取的数量（最多 %2 列）</translation>
    </message>
    <message>
        <source>%1 could not be used: %2</source>
        <translation>无法使用%1：%2</translation>
    </message>
</context>
<context>
    <name>Statement</name>
    <message>
        <source>Cannot prepare &quot;%1&quot;</source>
        <translation>无法准备语句“%1”</translation>
    </message>
    <message>
        <source>Cannot bind value %1 of &quot;%2&quot;</source>
        <translation>无法绑定语句“%2”的第 %1 个值</translation>
    </message>
    <message>
        <source>Cannot run &quot;%1&quot;</source>
        <translation>无法执行语句“%1”</translation>
    </message>
</context>
<context>
    <name>TApplication</name>
    <message>
        <source>The application object needs a QApplication made before it.</source>
        <translation>创建应用程序对象之前必须先创建 QApplication。</translation>
    </message>
    <message>
        <source>There is already an application object.</source>
        <translation>应用程序对象已经存在。</translation>
    </message>
</context>
<context>
    <name>TDBGrid</name>
    <message>
        <source>%1 takes no new rows here: field &apos;%2&apos; must have a value and has no default, and %3 has no column for it</source>
        <translation>%1 在此无法添加新记录：字段“%2”必须有值且没有默认值，而 %3 没有显示它的列</translation>
    </message>
    <message>
        <source>the grid</source>
        <translation>表格</translation>
    </message>
</context>
<context>
    <name>TDBNavigator</name>
    <message>
        <source>Delete record?</source>
        <translation>删除记录？</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>第一条记录</translation>
    </message>
    <message>
        <source>Prior record</source>
        <translation>上一条记录</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>下一条记录</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>最后一条记录</translation>
    </message>
    <message>
        <source>Insert record</source>
        <translation>插入记录</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <source>Edit record</source>
        <translation>编辑记录</translation>
    </message>
    <message>
        <source>Post edit</source>
        <translation>保存编辑</translation>
    </message>
    <message>
        <source>Cancel edit</source>
        <translation>取消编辑</translation>
    </message>
    <message>
        <source>Refresh data</source>
        <translation>刷新数据</translation>
    </message>
    <message>
        <source>Delete the row with ID %1 (%2 “%3”)?</source>
        <translation>删除 ID 为 %1 的记录（%2“%3”）？</translation>
    </message>
    <message>
        <source>Delete the row with ID %1?</source>
        <translation>删除 ID 为 %1 的记录？</translation>
    </message>
</context>
<context>
    <name>TDataSet</name>
    <message>
        <source>read its rows in one transaction</source>
        <translation>在一个事务中读取记录</translation>
    </message>
    <message>
        <source>move to the first row</source>
        <translation>移到第一条记录</translation>
    </message>
    <message>
        <source>move to the last row</source>
        <translation>移到最后一条记录</translation>
    </message>
    <message>
        <source>move to the next row</source>
        <translation>移到下一条记录</translation>
    </message>
    <message>
        <source>move to the prior row</source>
        <translation>移到上一条记录</translation>
    </message>
    <message>
        <source>move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>locate a row</source>
        <translation>查找记录</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>insert a row</source>
        <translation>插入记录</translation>
    </message>
    <message>
        <source>append a row</source>
        <translation>追加记录</translation>
    </message>
    <message>
        <source>post</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>delete a row</source>
        <translation>删除记录</translation>
    </message>
    <message>
        <source>%1 has no row to delete</source>
        <translation>%1没有可删除的记录</translation>
    </message>
    <message>
        <source>refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>%1 is read-only</source>
        <translation>%1是只读的</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; not found</source>
        <translation>%1：找不到字段“%2”</translation>
    </message>
    <message>
        <source>%1 is not in edit or insert mode</source>
        <translation>%1不处于编辑或插入状态</translation>
    </message>
    <message>
        <source>%1 has no field number %2</source>
        <translation>%1没有第 %2 号字段</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be modified</source>
        <translation>字段“%1”不能修改</translation>
    </message>
    <message>
        <source>The data set</source>
        <translation>数据集</translation>
    </message>
    <message>
        <source>Cannot %1: %2 is not open</source>
        <translation>无法%1：%2未打开</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; must have a value</source>
        <translation>字段“%1”必须有值</translation>
    </message>
    <message>
        <source>%1 empty</source>
        <translation>%1 为空</translation>
    </message>
    <message>
        <source>%1 “%2”</source>
        <translation>%1“%2”</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the items of a list</comment>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>TField</name>
    <message>
        <source>, </source>
        <extracomment>Between the pairs of boolean words in &quot;(also T/F, Yes/No, ...)&quot;.</extracomment>
        <translation>、</translation>
    </message>
    <message>
        <source>%1 is out of range for field &apos;%2&apos;, which holds whole numbers from -2147483648 to 2147483647</source>
        <translation>%1 超出字段“%2”的范围，该字段保存 -2147483648 到 2147483647 之间的整数</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer for field &apos;%2&apos;</source>
        <translation>“%1”不是字段“%2”的有效整数</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be attached to or detached from %2 while it is open</source>
        <translation>%2打开时不能将字段“%1”附加到其上或从其上分离</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; belongs to no data set</source>
        <translation>字段“%1”不属于任何数据集</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be read: %2 is not open</source>
        <translation>无法读取字段“%1”：%2未打开</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be set: %2 is not open</source>
        <translation>无法设置字段“%1”：%2未打开</translation>
    </message>
    <message>
        <source>A %1 value cannot be stored in the string field &apos;%2&apos;</source>
        <translation>%1 类型的值不能存入字符串字段“%2”</translation>
    </message>
    <message>
        <source>Value for field &apos;%1&apos; is %2 characters long; the field holds at most %3</source>
        <translation>字段“%1”的值有 %2 个字符；该字段最多容纳 %3 个字符</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; cannot be modified</source>
        <translation>字段“%1”不能修改</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid boolean for field &apos;%2&apos;; it takes True or False (also %3)</source>
        <translation>“%1”不是字段“%2”的有效布尔值；该字段接受 True 或 False（也可以是 %3）</translation>
    </message>
</context>
<context>
    <name>TForm</name>
    <message>
        <source>Window %1 has no component %2.</source>
        <translation>窗口 %1 没有组件 %2。</translation>
    </message>
    <message>
        <source>Component %2 of window %1 is a %3, not a %4.</source>
        <translation>窗口 %1 的组件 %2 是 %3，而不是 %4。</translation>
    </message>
    <message>
        <source>An unknown error occurred</source>
        <translation>发生了未知错误</translation>
    </message>
    <message>
        <source>%1

Discard the changes to the row and close the window?</source>
        <translation>%1

放弃对该记录的更改并关闭窗口？</translation>
    </message>
    <message>
        <source>The new row of %1 was not saved: %2</source>
        <translation>%1 的新记录未保存：%2</translation>
    </message>
    <message>
        <source>The changes to the row with ID %1 of %2 were not saved: %3</source>
        <translation>%2 中 ID 为 %1 的记录的更改未保存：%3</translation>
    </message>
    <message>
        <source>%1. What was typed: %2</source>
        <translation>%1。输入的内容：%2</translation>
    </message>
</context>
<context>
    <name>TQRPage</name>
    <message>
        <source>The page takes at most %1 values (BottomMargin, Length, TopMargin, Width, LeftMargin, RightMargin, ColumnSpace), not %2.</source>
        <translation>页面最多接受 %1 个值（BottomMargin、Length、TopMargin、Width、LeftMargin、RightMargin、ColumnSpace），而不是 %2 个。</translation>
    </message>
    <message>
        <source>Page value %1 is %2; a page distance cannot be negative.</source>
        <translation>页面的第 %1 个值为 %2；页面距离不能为负数。</translation>
    </message>
</context>
<context>
    <name>TQRPreviewWindow</name>
    <message>
        <source>%1 %</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Saved as %1</source>
        <translation>已保存为 %1</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>另存为 PDF</translation>
    </message>
    <message>
        <source>PDF files (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <source>Print preview</source>
        <translation>打印预览</translation>
    </message>
    <message>
        <source>Print preview - %1</source>
        <translation>打印预览 - %1</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>整页</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>适合宽度</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放比例</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>第一页</translation>
    </message>
    <message>
        <source>Prior page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>最后一页</translation>
    </message>
    <message>
        <source>Print...</source>
        <translation>打印...</translation>
    </message>
    <message>
        <source>Save as PDF...</source>
        <translation>另存为 PDF...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No pages</source>
        <translation>没有页面</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>第 %1 页，共 %2 页</translation>
    </message>
    <message>
        <source>report</source>
        <translation>报表</translation>
    </message>
    <message>
        <source>Undo move</source>
        <translation>撤销移动</translation>
    </message>
    <message>
        <source>Elements cannot be moved: %1.</source>
        <translation>不能移动元素：%1。</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
</context>
<context>
    <name>TQuickRep</name>
    <message>
        <source>%1: the report has no preview host to show its pages.</source>
        <translation>%1：报表没有可显示其页面的预览宿主。</translation>
    </message>
</context>
<context>
    <name>TTable</name>
    <message>
        <source>a string</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>an integer</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>an auto-increment</source>
        <translation>自动递增</translation>
    </message>
    <message>
        <source>a boolean</source>
        <translation>布尔</translation>
    </message>
    <message>
        <source>%1: DatabaseName cannot be changed while the table is open; close it first</source>
        <translation>%1：表打开时不能更改 DatabaseName；请先关闭表</translation>
    </message>
    <message>
        <source>%1: TableName cannot be changed while the table is open; close it first</source>
        <translation>%1：表打开时不能更改 TableName；请先关闭表</translation>
    </message>
    <message>
        <source>The table</source>
        <translation>表</translation>
    </message>
    <message>
        <source>Table &apos;%1&apos;</source>
        <translation>表“%1”</translation>
    </message>
    <message>
        <source>%1 has no session to resolve alias &apos;%2&apos;</source>
        <translation>%1没有可用于解析别名“%2”的会话</translation>
    </message>
    <message>
        <source>%1: DatabaseName is not set</source>
        <translation>%1：未设置 DatabaseName</translation>
    </message>
    <message>
        <source>%1: TableName is not set</source>
        <translation>%1：未设置 TableName</translation>
    </message>
    <message>
        <source>the database file %1 of alias &apos;%2&apos;</source>
        <translation>别名“%2”的数据库文件 %1</translation>
    </message>
    <message>
        <source>%1: %2 does not exist</source>
        <translation>%1：%2 不存在</translation>
    </message>
    <message>
        <source>%1: %2 is a directory, not a database</source>
        <translation>%1：%2 是文件夹，不是数据库</translation>
    </message>
    <message>
        <source>%1: %2 is not a database</source>
        <translation>%1：%2 不是数据库</translation>
    </message>
    <message>
        <source>%1: table &apos;%2&apos; does not exist in %3</source>
        <translation>%1：%3 中不存在表“%2”</translation>
    </message>
    <message>
        <source>%1: cannot open %2: %3</source>
        <translation>%1：无法打开%2：%3</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; does not exist in table &apos;%3&apos;</source>
        <translation>%1：表“%3”中不存在字段“%2”</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; is %3 field in table &apos;%4&apos;, not %5 field</source>
        <translation>%1：字段“%2”在表“%4”中是%3字段，而不是%5字段</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; holds %3 characters, but in table &apos;%4&apos; it holds %5</source>
        <translation>%1：字段“%2”容纳 %3 个字符，但在表“%4”中容纳 %5 个字符</translation>
    </message>
    <message>
        <source>%1: the new row could not be written: %2</source>
        <translation>%1：无法写入新记录：%2</translation>
    </message>
    <message>
        <source>The row with ID %1 was changed or deleted by another user since it was read</source>
        <translation>ID 为 %1 的记录在读取后已被其他用户更改或删除</translation>
    </message>
    <message>
        <source>%1; your changes are kept in the editor</source>
        <translation>%1；您的更改仍保留在编辑器中</translation>
    </message>
    <message>
        <source>%1: the row with ID %2 could not be written: %3</source>
        <translation>%1：无法写入 ID 为 %2 的记录：%3</translation>
    </message>
    <message>
        <source>The row with ID %1 was changed or deleted by another user since it was read; it was not deleted</source>
        <translation>ID 为 %1 的记录在读取后已被其他用户更改或删除；该记录未删除</translation>
    </message>
    <message>
        <source>%1: the row with ID %2 could not be deleted: %3</source>
        <translation>%1：无法删除 ID 为 %2 的记录：%3</translation>
    </message>
    <message>
        <source>%1 is read-only: it holds cached updates, which this program never applies</source>
        <translation>%1是只读的：它包含缓存的更新，而本程序从不应用这些更新</translation>
    </message>
    <message>
        <source>another kind of</source>
        <translation>其他类型的</translation>
    </message>
    <message>
        <source>no type</source>
        <translation>没有类型</translation>
    </message>
    <message>
        <source>the type &apos;%1&apos;</source>
        <translation>的类型为“%1”</translation>
    </message>
    <message>
        <source>%1: field &apos;%2&apos; has %3 in table &apos;%4&apos;, which is not %5 field</source>
        <translation>%1：字段“%2”在表“%4”中%3，不是%5字段</translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; in %3 is a view; this program edits a table</source>
        <translation>%1：%3 中的“%2”是视图；本程序只编辑表</translation>
    </message>
    <message>
        <source>%1: table &apos;%2&apos; in %3 has no row IDs and no single integer primary key, so this program cannot tell its rows apart</source>
        <translation>%1：%3 中的表“%2”没有行 ID，也没有单一的整数主键，因此本程序无法区分其中的记录</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 字节</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>another program is writing to the database %1; try again</source>
        <translation>另一个程序正在写入数据库 %1；请重试</translation>
    </message>
    <message>
        <source>the database file %1 of alias &apos;%2&apos; cannot be written</source>
        <translation>无法写入别名“%2”的数据库文件 %1</translation>
    </message>
    <message>
        <source>%1 is read-only: %2</source>
        <translation>%1是只读的：%2</translation>
    </message>
    <message>
        <source>the database of alias &apos;%1&apos; on the PostgreSQL server (%2)</source>
        <translation>PostgreSQL 服务器（%2）上别名“%1”的数据库</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>the PostgreSQL server of alias &apos;%1&apos; takes no changes (it is a read-only server)</source>
        <translation>别名“%1”的 PostgreSQL 服务器不接受修改（它是只读服务器）</translation>
    </message>
    <message>
        <source>user &apos;%1&apos; may not change table &apos;%2&apos; in the database of alias &apos;%3&apos;</source>
        <translation>用户“%1”无权修改别名“%3”的数据库中的表“%2”</translation>
    </message>
    <message>
        <source>another workstation is changing the same rows of the database of alias &apos;%1&apos;; try again when it has finished</source>
        <translation>另一台工作站正在修改别名“%1”的数据库中的相同记录；请在其完成后重试</translation>
    </message>
    <message>
        <source>the PostgreSQL server of alias &apos;%1&apos; did not finish in time; try again</source>
        <translation>别名“%1”的 PostgreSQL 服务器未能及时完成；请重试</translation>
    </message>
    <message>
        <source>%1; your values are kept, post again when the server is back</source>
        <translation>%1；您输入的值已保留，服务器恢复后请再次保存</translation>
    </message>
    <message>
        <source>%1: table &apos;%2&apos; in %3 has no single integer primary key, so this program cannot tell its rows apart</source>
        <translation>%1：%3 中的表“%2”没有单一的整数主键，因此本程序无法区分其中的记录</translation>
    </message>
    <message>
        <source>the connection to the PostgreSQL server of alias &apos;%1&apos; at host %2, port %3 was lost</source>
        <translation>与别名“%1”的 PostgreSQL 服务器（主机 %2，端口 %3）的连接已断开</translation>
    </message>
    <message>
        <source>%1 cannot read its rows: %2; the program will connect again at the next action</source>
        <translation>%1 无法读取记录：%2；程序将在下一次操作时重新连接</translation>
    </message>
    <message>
        <source>%1 while the server was committing the new row, so it may or may not be saved</source>
        <translation>%1，当时服务器正在提交新记录，因此它可能已保存也可能没有</translation>
    </message>
    <message>
        <source>%1; your values are kept: post again, and the program looks for the row first and never saves it twice</source>
        <translation>%1；您输入的值仍保留：请再次保存，程序会先查找该记录，绝不会保存两次</translation>
    </message>
    <message>
        <source>the row posted before the connection was lost was saved after all, as the row with ID %1, with the values typed then; cancel this row and edit that one to change it</source>
        <translation>连接断开前保存的记录其实已经保存，ID 为 %1，内容是当时输入的值；请取消这条记录，改为编辑那条记录</translation>
    </message>
    <message>
        <source>%1 while the server was committing the change, so it may or may not be saved</source>
        <translation>%1，当时服务器正在提交修改，因此修改可能已保存也可能没有</translation>
    </message>
    <message>
        <source>%1; your values are kept: post again, and the program first checks whether the change was saved</source>
        <translation>%1；您输入的值仍保留：请再次保存，程序会先检查修改是否已保存</translation>
    </message>
    <message>
        <source>%1 while the server was committing the deletion, so the row may or may not be deleted; delete it again, and the program first checks whether it is gone</source>
        <translation>%1，当时服务器正在提交删除，因此该记录可能已删除也可能没有；请再次删除，程序会先检查该记录是否已不存在</translation>
    </message>
    <message>
        <source>no ID is left for a new row: field &apos;%1&apos; already holds the largest number there is, %2</source>
        <translation>没有可用于新记录的 ID：字段“%1”已存有可能的最大数 %2</translation>
    </message>
    <message>
        <source>%1: table &apos;%2&apos; in %3 has columns named rowid, _rowid_ and oid and no INTEGER PRIMARY KEY, so this program cannot tell its rows apart</source>
        <translation>%1：%3 中的表“%2”有名为 rowid、_rowid_ 和 oid 的列，且没有 INTEGER PRIMARY KEY，因此本程序无法区分其记录</translation>
    </message>
    <message>
        <source>%1: the database did not take the change to the row with ID %2 (a rule of the table, such as a trigger or a row policy, turned it away)</source>
        <translation>%1：数据库没有接受对 ID 为 %2 的记录的更改（表的规则，例如触发器或行策略，拒绝了它）</translation>
    </message>
    <message>
        <source>%1: the database did not take the deletion of the row with ID %2 (a rule of the table, such as a trigger or a row policy, turned it away)</source>
        <translation>%1：数据库没有接受对 ID 为 %2 的记录的删除（表的规则，例如触发器或行策略，拒绝了它）</translation>
    </message>
    <message>
        <source>%1: schema &apos;%2&apos; does not exist in %3</source>
        <translation>%1：%3 中不存在模式“%2”</translation>
    </message>
    <message>
        <source>field &apos;%1&apos; holds a NUL character, which the PostgreSQL server cannot keep in text; remove it and post again</source>
        <translation>字段“%1”含有 NUL 字符，PostgreSQL 服务器无法在文本中保存它；请删除该字符后再次保存</translation>
    </message>
    <message>
        <source>the server is still finishing the earlier attempt, whose commit went unanswered, so the program cannot tell yet whether it was saved; nothing was written: try again in a moment</source>
        <translation>服务器仍在完成先前那次提交未获应答的操作，因此程序暂时无法判断它是否已保存；本次未写入任何内容：请稍后再试</translation>
    </message>
    <message>
        <source>the server no longer knows whether the row posted before the connection was lost was saved; nothing was written: look for it (it would have ID %1), and post this row again only if it is not there</source>
        <translation>服务器已无法判断连接断开前保存的记录是否已保存；本次未写入任何内容：请查找该记录（其 ID 应为 %1），只有找不到时才再次保存此记录</translation>
    </message>
    <message>
        <source>the server no longer knows whether the change posted before the connection was lost was saved, and the row holds other values now; nothing was written: refresh to see the row as it is</source>
        <translation>服务器已无法判断连接断开前保存的修改是否已保存，且该记录现在的值已不同；本次未写入任何内容：请刷新以查看该记录的当前内容</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 无法打开：%2</translation>
    </message>
    <message>
        <source>%1 cannot read its rows: %2</source>
        <translation>%1 无法读取其记录：%2</translation>
    </message>
    <message>
        <source>table &apos;%1&apos; in %2 refused the change: %3</source>
        <translation>%2 中的表“%1”拒绝了此更改：%3</translation>
    </message>
    <message>
        <source>the database did not take it (a rule of the table, such as a trigger or a row policy, turned it away)</source>
        <translation>数据库没有接受它（表的规则，例如触发器或行策略，拒绝了它）</translation>
    </message>
    <message>
        <source>The row with ID %1 was changed by another user since it was read</source>
        <translation>ID 为 %1 的记录在读取后已被其他用户更改</translation>
    </message>
    <message>
        <source>The row with ID %1 was deleted by another user since it was read</source>
        <translation>ID 为 %1 的记录在读取后已被其他用户删除</translation>
    </message>
    <message>
        <source>server alias %1 (%2)</source>
        <translation>服务器别名 %1（%2）</translation>
    </message>
    <message>
        <source>file %1</source>
        <translation>文件 %1</translation>
    </message>
    <message>
        <source>it holds cached updates, which this program never applies</source>
        <translation>它包含缓存的更新，而本程序从不应用这些更新</translation>
    </message>
    <message>
        <source>%1; your values are kept, post again when it takes changes</source>
        <translation>%1；您输入的值已保留，待其接受更改时请重新提交</translation>
    </message>
    <message>
        <source>%1: column &apos;%2&apos; of table &apos;%3&apos; in %4 was removed on the server; the table is opened again</source>
        <translation>%1：%4 中表“%3”的列“%2”已在服务器上被删除；表将重新打开</translation>
    </message>
    <message>
        <source>%1: column &apos;%2&apos; of table &apos;%3&apos; in %4 was changed on the server from %5 to %6; the table is opened again</source>
        <translation>%1：%4 中表“%3”的列“%2”已在服务器上从 %5 改为 %6；表将重新打开</translation>
    </message>
    <message>
        <source>%1: table &apos;%2&apos; in %3 was changed on the server while it was opened</source>
        <translation>%1：%3 中的表“%2”在打开期间已在服务器上被更改</translation>
    </message>
    <message>
        <source>%1; your values are kept, post again when a server takes changes</source>
        <translation>%1；您输入的值已保留，待有服务器接受更改时请重新提交</translation>
    </message>
    <message>
        <source>The row with ID %1 was deleted by another user already; there was nothing left to delete</source>
        <translation>ID 为 %1 的记录已被其他用户删除；没有可删除的记录</translation>
    </message>
    <message>
        <source>The row with ID %1 was changed by another user since it was read; it was not deleted</source>
        <translation>ID 为 %1 的记录在读取后已被其他用户更改；该记录未删除</translation>
    </message>
</context>
<context>
    <name>forms::ConflictBox</name>
    <message>
        <source>The row is no longer in the table. You can store what you typed as a new row.</source>
        <translation>该记录已不在表中。您可以把输入的内容存为一条新记录。</translation>
    </message>
    <message>
        <source>Below is the row as it is stored now beside the row as you have it. Which do you want to keep?</source>
        <translation>下面并列显示该记录现在存储的内容和您编辑的内容。要保留哪一个？</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>Stored now</source>
        <translation>现在存储的</translation>
    </message>
    <message>
        <source>Yours</source>
        <translation>您的</translation>
    </message>
    <message>
        <source>Insert mine as a new row</source>
        <translation>把我的存为新记录</translation>
    </message>
    <message>
        <source>Discard my changes</source>
        <translation>放弃我的更改</translation>
    </message>
    <message>
        <source>Keep mine</source>
        <translation>保留我的</translation>
    </message>
    <message>
        <source>Take theirs</source>
        <translation>采用对方的</translation>
    </message>
    <message>
        <source>Save mine as a new row</source>
        <translation>把我的另存为新记录</translation>
    </message>
    <message>
        <source>Go on editing</source>
        <translation>继续编辑</translation>
    </message>
    <message>
        <source>Below is the row as it is stored now beside the row as you read it. Delete it anyway?</source>
        <translation>下面是当前存储的记录和您读取时的记录。仍要删除吗？</translation>
    </message>
    <message>
        <source>As you read it</source>
        <translation>您读取时的</translation>
    </message>
    <message>
        <source>Delete it anyway</source>
        <translation>仍然删除</translation>
    </message>
    <message>
        <source>Keep the row</source>
        <translation>保留记录</translation>
    </message>
</context>
<context>
    <name>forms::PasswordBox</name>
    <message>
        <source>Remember the password in the keyring</source>
        <translation>在密钥环中记住密码</translation>
    </message>
    <message>
        <source>The server refused the password. Enter the password of user %1 for alias %2 again.</source>
        <translation>服务器拒绝了该密码。请重新输入别名 %2 的用户 %1 的密码。</translation>
    </message>
    <message>
        <source>The PostgreSQL server of alias %2 asks for the password of user %1.</source>
        <translation>别名 %2 的 PostgreSQL 服务器要求输入用户 %1 的密码。</translation>
    </message>
    <message>
        <source>Alias:</source>
        <translation>别名：</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>服务器：</translation>
    </message>
    <message>
        <source>host %1, port %2</source>
        <translation>主机 %1，端口 %2</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>用户：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>The password cannot be remembered: %1. It is used for this session only.</source>
        <translation>无法记住密码：%1。密码只在本次运行中使用。</translation>
    </message>
    <message>
        <source>Note: %1.</source>
        <translation>注意：%1。</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
</context>
</TS>
